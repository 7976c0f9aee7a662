-- Loads every BMFont descriptor in out/ with LÖVE's own loader and draws the
-- same text in each, one block per font on black at integer positions with
-- nearest filtering; then saves the frame as a PAM file and writes where each
-- block and line was drawn. Driven by love_fnt_test.sh:
--
--   love <this folder> <frame.pam> <layout.txt>
--
-- Layout lines: "BLOCK <x> <y> <descriptor name>" then "LINE <codes>" for each
-- line of that block, codes separated by commas. Any error ends LÖVE with
-- status 2 and one line on standard error.

local utf8 = require("utf8")

local PER_LINE = 36
local LEFT, TOP, GAP = 3, 2, 5

local framePath, layoutPath
local blocks = {}
local captured = false

function love.errorhandler(message)
  io.stderr:write("love: " .. tostring(message) .. "\n")
  os.exit(2)
end

-- A pangram, then every character with a cell (codes 32 to 175) in order.
local function textLines()
  local lines = {{}}
  for _, code in utf8.codes("Sphinx of black quartz, judge my vow! 0123456789") do
    table.insert(lines[1], code)
  end
  for first = 32, 175, PER_LINE do
    local line = {}
    for code = first, math.min(first + PER_LINE - 1, 175) do table.insert(line, code) end
    table.insert(lines, line)
  end
  return lines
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
  framePath, layoutPath = args[1], args[2]
  assert(framePath and layoutPath, "usage: love <folder> <frame.pam> <layout.txt>")
  love.graphics.setDefaultFilter("nearest", "nearest")

  local lines = textLines()
  local names = love.filesystem.getDirectoryItems("out")
  table.sort(names)
  local y = TOP
  for _, name in ipairs(names) do
    if name:match("%.fnt$") then
      local font = love.graphics.newFont("out/" .. name)
      table.insert(blocks, {name = name, font = font, x = LEFT, y = y, lines = lines,
                            text = asText(lines)})
      y = y + font:getHeight() * #lines + GAP
    end
  end
  assert(#blocks > 0, "no .fnt file in out/")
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
