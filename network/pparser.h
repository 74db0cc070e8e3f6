#pragma once

#include "linkaroglobal.h"

#include <string>

// Kind of a one-line command, named by its separator.
enum tCommandType : qint32 {
    CommandError = 0,   // ":" name and an error number
    CommandQuery = 1,   // "?" name and an optional value
    CommandAssign = 2,  // "=" name and value
};

// One-line text commands: "<id> <name><sep><value>". The id lets a reply find its request.
// A base for classes that speak such a protocol; the transport is not its business.
class LINKARO_EXPORT PParser
{
public:
    PParser(const PParser&) {}
    PParser& operator=(const PParser&) { return *this; }

    // 0 for an assignment or query, -1 for a line outside the grammar, and for an error report
    // (type 0) the reported number, which may itself be 0 or -1: tell them apart by the type.
    // Once the id is read, line loses it and its space, whatever follows.
    static int Decode(std::string& line, int& id, tCommandType& type, std::string& name,
                      std::string& value);
    static int Encode(std::string& line, int id, tCommandType& type, std::string& name,
                      std::string& value);
    int EncodeError(std::string& line, int id, std::string& name, int error);
    static int HandleError(std::string& text);

protected:
    PParser() = default;
    virtual ~PParser();
};

// atoi's reading (blanks, sign, digits, 0 when none) without its undefined overflow:
// values beyond int clamp to its limits.
LINKARO_EXPORT int linkaroReadInt(const char* text);
