/*
 * Reads and writes one-line text commands without keeping any state. Decode splits a line into id,
 * name and value and tells the kind by its separator, Encode joins them again, and linkaroReadInt
 * reads the numbers.
 */
#include "pparser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int linkaroReadInt(const char* text)
{
    errno = 0;
    // strtol holds an overlong number at the limit of long; the tests below narrow that to int.
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

PParser::~PParser() = default;

namespace {
// A separator in the first position is never seen: ids and names are at least one character.
std::string::size_type findFromSecond(const std::string& s, char c)
{
    return s.empty() ? std::string::npos : s.find(c, 1);
}
} // namespace

int PParser::Decode(std::string& line, int& id, tCommandType& type, std::string& name,
                    std::string& value)
{
    const auto space = findFromSecond(line, ' ');
    if (space == std::string::npos)
        return -1;
    id = linkaroReadInt(line.substr(0, space).c_str());
    line = line.substr(space + 1);

    type = CommandError;
    // "12 volume=5" gives id 12, name volume and value 5. The order decides ties: "12 a?b=c" is an
    // assignment to a?b, since '=' is looked for first.
    auto sep = findFromSecond(line, '=');
    if (sep != std::string::npos) {
        type = CommandAssign;
    } else if ((sep = findFromSecond(line, '?')) != std::string::npos) {
        type = CommandQuery;
    } else {
        sep = findFromSecond(line, ':');
        if (sep == std::string::npos)
            return -1;
        // An error report leaves name and value untouched.
        return linkaroReadInt(line.c_str() + sep + 1);
    }
    name = line.substr(0, sep);
    value = line.substr(sep + 1);
    return 0;
}

int PParser::Encode(std::string& line, int id, tCommandType& type, std::string& name,
                    std::string& value)
{
    // Any type other than assignment or query is written with ':'; name is not checked for
    // separators.
    const char sep = type == CommandAssign ? '=' : type == CommandQuery ? '?' : ':';
    line = std::to_string(id);
    line += ' ';
    line += name;
    line += sep;
    line += value;
    return 0;
}

int PParser::EncodeError(std::string& line, int id, std::string& name, int error)
{
    std::string value = std::to_string(error);
    tCommandType type = CommandError;
    return Encode(line, id, type, name, value);
}

int PParser::HandleError(std::string& text)
{
    return linkaroReadInt(text.c_str());
}
