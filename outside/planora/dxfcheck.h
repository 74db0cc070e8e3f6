#pragma once

#include <string>
#include <string_view>

namespace dxf {

// dxflib trusts the file: it sizes arrays from the counts it reads (a count of 2^31 - 1 or -1
// makes a huge or negative allocation) and spins on a line longer than its buffer. This pass
// reads the whole text first and lets through only what dxflib can read safely: code/value pairs
// with codes 0-1071, lines under 1,000 bytes, finite numbers, coordinates and angles within
// bounds inside entities, each count within the pairs left in its entity (an entity with counts
// wherever it stands, since dxflib reads it there too), and EOF as the last pair. Binary DXF is refused. On refusal `reason` says what and where.
bool precheck(std::string_view text, std::string &reason);

} // namespace dxf
