-- A GET with the bearer token from TOKEN (the path comes from the URL given to wrk).
function init(args)
  wrk.headers["Authorization"] = "Bearer " .. os.getenv("TOKEN")
end

function response(status, headers, body)
  if status ~= 200 then
    errors = (errors or 0) + 1
    if errors < 3 then print("unexpected status " .. status .. ": " .. body) end
  end
end
