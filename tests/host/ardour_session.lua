-- One musician's session in the headless session tool with its dummy backend. VELTRANE_STAGE
-- "make": a new session with a MIDI track playing the plug-in, its parameters set, save, export,
-- close. "reopen": load that session, read the parameters back, save, close. Each stage is a process of its own, as a DAW
-- is restarted between them: this tool's engine keeps a freed session's graph across a close
-- and a load in one process (valgrind shows the load using it), which crashes or hangs whatever
-- plug-ins the session holds.
-- Driven by ardour_session.py through the environment; prints a step name after each step and
-- each parameter's value as the host holds it ("INITIAL", "SET", "GOT" label value).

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

-- The instrument's input parameters as the host lists them: { which, label }, "which" being
-- the number the Lua API's parameter calls take.
local function inputs (inst)
  local plugin = inst:to_insert ():plugin (0)
  local list = {}
  for i = 0, plugin:parameter_count () - 1 do
    local id, found = plugin:nth_parameter (i, true)
    if found[2] and plugin:parameter_is_input (id) then
      local _, t = plugin:get_parameter_descriptor (id, ARDOUR.ParameterDescriptor ())
      list[#list + 1] = { which = i, label = t[2].label }
    end
  end
  return list
end

-- Prints every input parameter of the instrument as the host holds it.
local function report (inst, tag)
  for _, p in ipairs (inputs (inst)) do
    local value, ok = ARDOUR.LuaAPI.get_processor_param (inst, p.which, true)
    assert (ok[3], "cannot read " .. p.label)
    print (tag .. " " .. p.label .. " " .. string.format ("%.6g", value))
  end
  io.stdout:flush ()
end

local function instrument (session)
  for route in session:get_routes ():iter () do
    local inst = route:the_instrument ()
    if not inst:isnil () then return inst end
  end
  assert (false, "no instrument in the session")
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend and not backend:isnil (), "no dummy backend")
backend:set_buffer_size (tonumber (env ("VELTRANE_BLOCK")))

if env ("VELTRANE_STAGE") == "reopen" then
  local t = load_session (dir, name)
  assert (t, "reopen failed")
  settle ()
  step ("reopened")
  report (instrument (t), "GOT")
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

report (inst, "INITIAL")

-- The parameters as the host lists them, set by label to the host's values ("fx=0.72,level=0.5":
-- normalised in VST3, plain in LV2).
local wanted = {}
for pair in string.gmatch (os.getenv ("VELTRANE_SET") or "", "[^,]+") do
  local label, value = string.match (pair, "^(.-)=([-%d.]+)$")
  if label then wanted[label] = tonumber (value) end
end
for _, p in ipairs (inputs (inst)) do
  local value = wanted[p.label]
  if value then
    assert (ARDOUR.LuaAPI.set_processor_param (inst, p.which, value), "cannot set " .. p.label)
    print ("SET " .. p.label .. " " .. tostring (value))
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
