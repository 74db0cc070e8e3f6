// A plain shared library: nothing Qt would call a plug-in. Loading it leaves a marker file where
// OPTRIX_TEST_MARKER points.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
struct Marker
{
    Marker()
    {
        const char *folder = std::getenv("OPTRIX_TEST_MARKER");
        if (!folder)
            return;
        if (FILE *file = std::fopen((std::string(folder) + "/plain-library-loaded").c_str(), "w"))
            std::fclose(file);
    }
} marker;
}

extern "C" int optrixPlainLibraryAnswer()
{
    return 42;
}
