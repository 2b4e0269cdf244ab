-- One musician's session in the headless session tool with its dummy backend. VELTRANE_STAGE
-- "make": a new session with a MIDI track playing the plug-in, its parameters set, save, export,
-- close. "reopen": load that session, save, close. Each stage is a process of its own, as a DAW
-- is restarted between them: this tool's engine keeps a freed session's graph across a close
-- and a load in one process (valgrind shows the load using it), which crashes or hangs whatever
-- plug-ins the session holds.
-- Driven by ardour_session.py through the environment; prints a step name after each step.

local function env (name)
  local v = os.getenv (name)
  assert (v and v ~= "", "missing " .. name)
  return v
end

local function step (name)
  print ("STEP " .. name)
  io.stdout:flush ()
end

-- The engine finishes setting up a new or loaded session in its own threads: a track made
-- before that may register its ports twice.
local function settle ()
  ARDOUR.LuaAPI.usleep (1000000)
end

local dir = env ("VELTRANE_SESSION_DIR")
local format = env ("VELTRANE_FORMAT")
local id = env ("VELTRANE_PLUGIN")
local seconds = tonumber (env ("VELTRANE_SECONDS"))
local preset = env ("VELTRANE_EXPORT_PRESET")
local rate = 48000
local name = "session"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend and not backend:isnil (), "no dummy backend")
backend:set_buffer_size (tonumber (env ("VELTRANE_BLOCK")))

if env ("VELTRANE_STAGE") == "reopen" then
  local t = load_session (dir, name)
  assert (t, "reopen failed")
  settle ()
  step ("reopened")
  assert (t:save_state ("", false, false, false, false, false) == 0, "second save failed")
  step ("saved again")
  close_session ()
  step ("done")
  quit ()
  return
end

local s = create_session (dir, name, rate)
assert (s, "create_session failed")
settle ()
step ("created")

local ptype = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local info = ARDOUR.LuaAPI.new_plugin_info (id, ptype)
assert (not info:isnil (), "plug-in not found: " .. id)

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                 ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                 false, info, nil, nil, 1, "veltrane",
                                 ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "no track made")
local inst = tracks:front ():the_instrument ()
assert (not inst:isnil (), "no instrument on the track")
step ("track")

-- The parameters as the host lists them, set by label to normalised values ("fx=0.72,level=0.5").
local plugin = inst:to_insert ():plugin (0)
local wanted = {}
for pair in string.gmatch (os.getenv ("VELTRANE_SET") or "", "[^,]+") do
  local label, value = string.match (pair, "^(.-)=([-%d.]+)$")
  if label then wanted[label] = tonumber (value) end
end
for i = 0, plugin:parameter_count () - 1 do
  local _, t = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
  local value = wanted[t[2].label]
  if value then
    ARDOUR.LuaAPI.set_processor_param (inst, i, value)
    print ("SET " .. t[2].label .. " " .. tostring (value))
  end
end
step ("parameters")

assert (s:save_state ("", false, false, false, false, false) == 0, "save failed")
step ("saved")

do
  local e = s:simple_export ()
  e:set_folder (dir .. "/export")
  assert (e:set_preset (preset), "export preset not found")
  e:set_range (0, seconds * rate)
  assert (e:run_export (), "export failed")
end
-- The export object refers to the session: it must be gone before the session closes.
collectgarbage ()
step ("exported")

close_session ()
step ("closed")
quit ()
