function on_tick()
  hud.print("area %s changed=%s", game.area_id(), tostring(game.area_changed()))
end
