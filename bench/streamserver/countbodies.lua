-- Counts whole answers: the part's Content-Length equals the bytes after the part header, and
-- the JPEG ends with its end-of-image marker. A response that ends by closing may be counted by
-- wrk as a read error; the rate comes from these counts.
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  complete = 0
  broken = 0
end

function response(status, headers, body)
  local _, headerEnd = string.find(body, "\r\n\r\n", 1, true)
  local length = tonumber(string.match(body, "Content%-Length: (%d+)\r\n\r\n"))
  if status == 200 and headerEnd and length and #body - headerEnd == length
     and string.sub(body, -2) == "\255\217" then
    complete = complete + 1
  else
    broken = broken + 1
  end
end

function done(summary, latency, requests)
  local c, b = 0, 0
  for _, thread in ipairs(threads) do
    c = c + thread:get("complete")
    b = b + thread:get("broken")
  end
  io.write(string.format("bodies %d broken %d seconds %.3f\n", c, b, summary.duration / 1e6))
end
