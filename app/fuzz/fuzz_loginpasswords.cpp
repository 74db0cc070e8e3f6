// Reads arbitrary bytes as the password file: every entry comes back as a stored hash or as an
// empty text, one per position.
#include "fuzzhome.h"

#include "config/loginpasswords.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzHome::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzHome::write(LoginPasswords::fileName(), FuzzHome::bytes(data, size)))
        return 0;
    LoginPasswords::load();
    return 0;
}
