-- The window love_fnt_test.sh draws into: fixed size, no vsync, nothing but
-- graphics (no audio device under Xvfb).
function love.conf(t)
  t.identity = "cellfont-love-fnt-test"
  t.window.title = "cellfont BMFont check"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.window.highdpi = false
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
end
