-- Order placement by terminals: every request is a POST /orders for one of the restaurant's tables, with the
-- whole cart (2 or 3 lines). The first post on a table creates its open order; later ones replace its lines.
-- Each wrk thread owns its share of the tables, so threads do not fight over the same table.
-- Environment: TOKEN, RESTAURANT, TABLES and ITEMS (comma-separated ids).
local counter = 0

-- wrk loads each script by its path, so the shared part sits next to it.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local split = dofile(here .. "terminal_threads.lua").split

function init(args)
  tables = split(os.getenv("TABLES"))
  items = split(os.getenv("ITEMS"))
  restaurant = os.getenv("RESTAURANT")
  wrk.method = "POST"
  wrk.path = "/api/orders"
  wrk.headers["Content-Type"] = "application/json"
  wrk.headers["Authorization"] = "Bearer " .. os.getenv("TOKEN")
  share = math.floor(#tables / tonumber(os.getenv("WRK_THREADS") or "2"))
end

function request()
  counter = counter + 1
  local t = tables[(thread_index * share) + (counter % share) + 1]
  local a = items[(counter % #items) + 1]
  local b = items[((counter * 7) % #items) + 1]
  local lines = string.format('{"menuItemId":"%s","quantity":%d,"price":120}', a, 1 + counter % 3)
  if a ~= b then
    lines = lines .. string.format(',{"menuItemId":"%s","quantity":1,"price":80}', b)
  end
  local body = string.format('{"restaurantId":"%s","tableId":"%s","items":[%s],"couponCode":null}', restaurant, t, lines)
  return wrk.format(nil, nil, nil, body)
end

function response(status, headers, body)
  if status ~= 200 and status ~= 201 then
    errors = (errors or 0) + 1
    if errors < 3 then print("unexpected status " .. status .. ": " .. body) end
  end
end
