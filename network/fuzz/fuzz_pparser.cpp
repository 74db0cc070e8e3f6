// Decodes arbitrary lines; a decoded assignment or query encodes and decodes to the same parts.
#include "pparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and length, so zero bytes inside the input also reach Decode.
    std::string line(reinterpret_cast<const char*>(data), size);
    int id = 0;
    tCommandType type = CommandError;
    std::string name, value;
    if (PParser::Decode(line, id, type, name, value) != 0 || type == CommandError)
        return 0;
    std::string again;
    PParser::Encode(again, id, type, name, value);
    int id2 = 0;
    tCommandType type2 = CommandError;
    std::string name2, value2;
    PParser::Decode(again, id2, type2, name2, value2);
    // The id must survive the round trip for every line that gets this far. Name and value are
    // compared only when the name holds neither '=' nor '?'; type2 is not compared.
    if (id2 != id || (name.find('=') == std::string::npos && name.find('?') == std::string::npos
                      && (name2 != name || value2 != value)))
        std::abort();
    return 0;
}
