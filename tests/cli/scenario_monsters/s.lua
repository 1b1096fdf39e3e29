-- Monsters added, hit, killed, gone without a death, stale, moved and casting.
local magic, unique, boss
function on_tick(t, world)
  if t == 2 then
    magic = world.monsters.add{rarity = "magic", dx = 50, dy = -50, life = 80, life_max = 80}
    unique = world.monsters.add{rarity = "unique", dx = -60, dy = 40, name = "Gorrak"}
    boss = world.monsters.fixture(4)
  end
  if t == 3 then
    magic:kill()
    unique:hit(100)
    boss:hit(3500)
    world.monsters.fixture(1):stale(true)
    world.monsters.fixture(2):move(100, 0)
    world.monsters.fixture(3):cast{skill = "Slam", ms = 120, at_me = false}
  end
  if t == 4 then unique:hit(20); boss:vanish(); world.monsters.fixture(1):stale(false) end
  if t == 5 then world.monsters.fixture(2):vanish() end
  if t == 6 then unique:cast{dest_x = 900, dest_y = 950} end
end
