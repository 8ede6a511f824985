-- Drives a headless Ardour session through ardour7-lua, one phase a process:
--   create DIR KIND ID FRAMES STEP...
--       a 48 kHz session with a stereo track "Zerbane" holding a region of FRAMES samples (its files are
--       printed as "source PATH", one a channel, for the caller to fill) and the plug-in of KIND (vst3 or
--       lv2) and ID inserted; then each STEP in order, "preset=NAME" choosing from the host's preset list
--       and "NAME=VALUE" setting a parameter by its name in the host's units; prints the values and saves
--   reopen DIR EXPORT_DIR FRAMES EXPORT_PRESET
--       opens the session, prints the values and exports the first FRAMES samples
--   bypass DIR EXPORT_DIR FRAMES EXPORT_PRESET HOW
--       opens the session, takes the plug-in out of the signal (HOW: "enable" through its own bypass,
--       "deactivate" through Ardour's) and exports
-- Values are printed as "value INDEX NAME VALUE", one a parameter in the host's order; "done" at the end.

local phase = arg[1]

local function wait_for_cycles ()
  ARDOUR.LuaAPI.wait_for_process_callback (8, 5000)
end

local function plugin_insert ()
  local track = Session:route_by_name ("Zerbane")
  assert (not track:isnil (), "no track")
  local insert = track:nth_plugin (0):to_insert ()
  assert (not insert:isnil (), "no plug-in on the track")
  return insert
end

-- Calls fn (n, label) for each control the host's Lua API addresses by its index n: the plug-in's
-- control ports in port order, which for an LV2 leaves out the audio ports among them.
local function for_each_control (insert, fn)
  local plugin = insert:plugin (0)
  local n = 0
  for port = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (port) then
      if plugin:parameter_is_input (port) then
        fn (n, plugin:parameter_label (port))
      end
      n = n + 1
    end
  end
end

local function print_values (insert)
  for_each_control (insert, function (n, label)
    local value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, n, false)
    print (string.format ("value %d %s %.9g", n, label, value))
  end)
end

local function parameter_index (insert, name)
  local found
  for_each_control (insert, function (n, label)
    if label == name then
      found = n
    end
  end)
  assert (found, "no parameter " .. name)
  return found
end

local function export (folder, frames, preset)
  local e = Session:simple_export ()
  assert (e:set_preset (preset), "no export preset " .. preset)
  e:set_folder (folder)
  e:set_range (0, frames)
  assert (e:run_export (), "export failed")
end

if phase == "create" then
  local dir, kind, id, frames = arg[2], arg[3], arg[4], tonumber (arg[5])
  assert (create_session (dir, "zb", 48000), "no session")
  local track = Session:new_audio_track (2, 2, nil, 1, "Zerbane", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

  -- The region's files come from bouncing the empty track: Ardour writes them, the caller gives them the music.
  local region = track:bounce_range (0, frames, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, "input")
  assert (not region:isnil (), "no region")
  track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
  for r in track:playlist ():region_list ():iter () do
    -- Without fades the track plays the file as it is, as the renderer reads it.
    r:to_audioregion ():set_fade_in_active (false)
    r:to_audioregion ():set_fade_out_active (false)
  end
  for c = 0, region:to_audioregion ():n_channels () - 1 do
    print ("source " .. region:source (c):to_filesource ():path ())
  end

  local proc = ARDOUR.LuaAPI.new_plugin (Session, id, kind == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2, "")
  assert (not proc:isnil (), "no plug-in " .. id)
  track:add_processor_by_index (proc, 0, nil, true)
  local insert = proc:to_insert ()

  for i = 6, #arg do
    local name, value = string.match (arg[i], "^(.-)=(.*)$")
    if name == "preset" then
      local preset = insert:plugin (0):preset_by_label (value)
      assert (preset, "no preset " .. value)
      assert (insert:plugin (0):load_preset (preset), "preset not loaded")
    else
      assert (ARDOUR.LuaAPI.set_plugin_insert_param (insert, parameter_index (insert, name), tonumber (value)), "cannot set " .. name)
    end
    wait_for_cycles ()
  end

  print_values (insert)
  assert (Session:save_state ("", false, false, false, false, false) == 0, "not saved")
elseif phase == "reopen" then
  local dir, folder, frames, preset = arg[2], arg[3], tonumber (arg[4]), arg[5]
  assert (load_session (dir, "zb"), "no session")
  wait_for_cycles ()
  print_values (plugin_insert ())
  export (folder, frames, preset)
elseif phase == "bypass" then
  local dir, folder, frames, preset, how = arg[2], arg[3], tonumber (arg[4]), arg[5], arg[6]
  assert (load_session (dir, "zb"), "no session")
  local insert = plugin_insert ()
  if how == "enable" then
    insert:enable (false)
  else
    insert:deactivate ()
  end
  wait_for_cycles ()
  assert (not insert:enabled (), "still in the signal")
  export (folder, frames, preset)
else
  error ("unknown phase " .. tostring (phase))
end

close_session ()
print ("done")
quit ()
