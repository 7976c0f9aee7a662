-- Loads every BMFont descriptor in a folder of the game with LÖVE's own
-- loader and draws the same text in each, one block per font on black at
-- integer positions with nearest filtering; then saves the frame as a PAM file
-- and writes where each block and line was drawn. Driven by love_fnt_test.sh:
--
--   love <this folder> <frame.pam> <layout.txt> <descriptor folder in the game>
--
-- The text is a pangram, then every character the descriptor lists, broken
-- into lines that fit the window whatever the cell size.
-- Layout lines: "BLOCK <x> <y> <descriptor name>" then "LINE <codes>" for each
-- line of that block, codes separated by commas. Any error ends LÖVE with
-- status 2 and one line on standard error.

local utf8 = require("utf8")

local PANGRAM = "Sphinx of black quartz, judge my vow! 0123456789"
local LEFT, TOP, GAP = 3, 2, 5

local framePath, layoutPath, folder
local blocks = {}
local captured = false

function love.errorhandler(message)
  io.stderr:write("love: " .. tostring(message) .. "\n")
  os.exit(2)
end

-- The codes of the descriptor's char lines, in the order it lists them.
local function listedCodes(descriptor)
  local codes = {}
  for id in descriptor:gmatch("\nchar id=(%d+)") do
    table.insert(codes, tonumber(id))
  end
  return codes
end

local function pangramCodes()
  local codes = {}
  for _, code in utf8.codes(PANGRAM) do table.insert(codes, code) end
  return codes
end

-- Breaks `codes` into lines whose advances, and the last cell's overhang,
-- fit the window from LEFT on.
local function wrapped(codes, font, cellWidth, lines)
  local room = love.graphics.getWidth() - LEFT - cellWidth
  local line, width = {}, 0
  for _, code in ipairs(codes) do
    local advance = font:getWidth(utf8.char(code))
    if #line > 0 and width + advance > room then
      table.insert(lines, line)
      line, width = {}, 0
    end
    table.insert(line, code)
    width = width + advance
  end
  if #line > 0 then table.insert(lines, line) end
  return lines
end

local function textLines(path, font)
  local descriptor = assert(love.filesystem.read(path))
  local cellWidth = tonumber(descriptor:match("\nchar [^\n]* width=(%d+)"))
  local lines = wrapped(pangramCodes(), font, cellWidth, {})
  return wrapped(listedCodes(descriptor), font, cellWidth, lines)
end

local function asText(lines)
  local parts = {}
  for _, line in ipairs(lines) do
    local chars = {}
    for _, code in ipairs(line) do table.insert(chars, utf8.char(code)) end
    table.insert(parts, table.concat(chars))
  end
  return table.concat(parts, "\n")
end

function love.load(args)
  framePath, layoutPath, folder = args[1], args[2], args[3]
  assert(framePath and layoutPath and folder,
         "usage: love <folder> <frame.pam> <layout.txt> <descriptor folder>")
  love.graphics.setDefaultFilter("nearest", "nearest")

  local names = love.filesystem.getDirectoryItems(folder)
  table.sort(names)
  local y = TOP
  for _, name in ipairs(names) do
    if name:match("%.fnt$") then
      local path = folder .. "/" .. name
      local font = love.graphics.newFont(path)
      local lines = textLines(path, font)
      table.insert(blocks, {name = name, font = font, x = LEFT, y = y, lines = lines,
                            text = asText(lines)})
      y = y + font:getHeight() * #lines + GAP
    end
  end
  assert(#blocks > 0, "no .fnt file in " .. folder)
  assert(y <= love.graphics.getHeight(), "the blocks do not fit the window")

  local layout = assert(io.open(layoutPath, "w"))
  for _, block in ipairs(blocks) do
    layout:write(string.format("BLOCK %d %d %s\n", block.x, block.y, block.name))
    for _, line in ipairs(block.lines) do
      layout:write("LINE " .. table.concat(line, ",") .. "\n")
    end
  end
  layout:close()
  print("love: " .. table.concat({love.graphics.getRendererInfo()}, " "))
end

local function saveFrame(imageData)
  local frame = assert(io.open(framePath, "wb"))
  frame:write(string.format(
      "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
      imageData:getWidth(), imageData:getHeight()))
  frame:write(imageData:getString())
  frame:close()
  love.event.quit(0)
end

function love.draw()
  love.graphics.clear(0, 0, 0, 1)
  love.graphics.setColor(1, 1, 1, 1)
  for _, block in ipairs(blocks) do
    love.graphics.setFont(block.font)
    love.graphics.print(block.text, block.x, block.y)
  end
  if not captured then
    love.graphics.captureScreenshot(saveFrame)
    captured = true
  end
end
