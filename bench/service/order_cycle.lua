-- A full table turn per order: POST /orders on a free table creates an order (new bill number), and the next
-- request of the same wrk thread pays it (POST /orders/{id}/complete-payment), which frees the table again.
-- Environment: TOKEN, RESTAURANT, TABLES and ITEMS (comma-separated ids), PRICES (their prices), WRK_THREADS.
local counter = 0
local to_pay = {}

-- wrk loads each script by its path, so the shared part sits next to it.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local split = dofile(here .. "terminal_threads.lua").split

function init(args)
  tables = split(os.getenv("TABLES"))
  items = split(os.getenv("ITEMS"))
  prices = split(os.getenv("PRICES"))
  restaurant = os.getenv("RESTAURANT")
  share = math.floor(#tables / tonumber(os.getenv("WRK_THREADS") or "2"))
  headers = {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. os.getenv("TOKEN")}
end

function request()
  if #to_pay > 0 then
    local id = table.remove(to_pay, 1)
    return wrk.format("POST", "/api/orders/" .. id .. "/complete-payment", headers, '{"paymentMethod":"UPI"}')
  end
  counter = counter + 1
  local t = tables[(thread_index * share) + (counter % share) + 1]
  local ia = (counter % #items) + 1
  local body = string.format(
    '{"restaurantId":"%s","tableId":"%s","items":[{"menuItemId":"%s","quantity":2,"price":%s}],"couponCode":null}',
    restaurant, t, items[ia], prices[ia])
  return wrk.format("POST", "/api/orders", headers, body)
end

function response(status, headers, body)
  if status == 201 then
    local id = string.match(body, '"id":"([^"]+)"')
    if id then table.insert(to_pay, id) end
  elseif status ~= 200 then
    errors = (errors or 0) + 1
    if errors < 3 then print("unexpected status " .. status .. ": " .. body) end
  end
end
