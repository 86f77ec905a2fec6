-- Shared by the order scripts: numbers each wrk thread (thread_index) so it can own a share of the tables,
-- and splits the comma-separated id lists the runner passes in the environment.
local next_index = 0

function setup(thread)
  thread:set("thread_index", next_index)
  next_index = next_index + 1
end

local function split(s)
  local out = {}
  for id in string.gmatch(s or "", "[^,]+") do out[#out + 1] = id end
  return out
end

return {split = split}
