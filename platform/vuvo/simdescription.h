#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One node of a simulated camera's GenICam-like tree, as its description gives it.
struct SimNode
{
    std::string name;
    int32_t type = 12;
    int32_t access = 4;
    int32_t visibility = 0;
    int32_t representation = 0;
    std::string toolTip, description, unit;
    int64_t intMin = 0, intMax = 0, intInc = 0, intValue = 0;  // integers, booleans, enumerations
    double floatMin = 0, floatMax = 0, floatInc = 0, floatValue = 0;
    bool floatHasInc = false;
    std::string text;                  // strings
    std::vector<size_t> children;      // indexes into the node list; entries for enumerations
    size_t parent = 0;
    // The node exists only while the enumeration named by selector shows the entry whenEntry.
    std::string selector, whenEntry;
};

// Reads a camera description: nested elements <category>, <integer>, <float>, <boolean>,
// <string>, <enumeration> (holding <entry>), <command>, the outermost a category named "Root".
// Attributes: name, access (NI NA WO RO RW or 0-4), visibility (Beginner Expert Guru Invisible
// or 0-3), tooltip, description, unit, representation, min, max, inc, value,
// when="Selector=Entry". The description is outside input: false (with a reason) for anything
// malformed, and the list is bounded in depth and size.
[[nodiscard]] bool readSimDescription(const std::string &xml, std::vector<SimNode> &nodes, std::string *error = nullptr);

// The built-in description of the simulated camera.
const std::string &defaultSimDescription();
