-- Order placement by terminals: every request is a POST /orders for one of the restaurant's tables, with the
-- whole cart (2 or 3 lines). The first post on a table creates its open order; later ones replace its lines.
-- Each wrk thread owns its share of the tables, so threads do not fight over the same table.
-- Lines carry the menu's prices, as terminals send them (the service refuses any other).
-- Environment: TOKEN, RESTAURANT, TABLES and ITEMS (comma-separated ids), PRICES (the items' prices, in order).
local counter = 0

-- wrk loads each script by its path, so the shared part sits next to it.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local split = dofile(here .. "terminal_threads.lua").split

function init(args)
  tables = split(os.getenv("TABLES"))
  items = split(os.getenv("ITEMS"))
  prices = split(os.getenv("PRICES"))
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
  local ia = (counter % #items) + 1
  local ib = ((counter * 7) % #items) + 1
  local lines = string.format('{"menuItemId":"%s","quantity":%d,"price":%s}', items[ia], 1 + counter % 3, prices[ia])
  if ia ~= ib then
    lines = lines .. string.format(',{"menuItemId":"%s","quantity":1,"price":%s}', items[ib], prices[ib])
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
