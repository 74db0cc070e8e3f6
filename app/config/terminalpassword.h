#pragma once

// "Optrix --set-admin-password": reads the new administrator password twice from the terminal,
// without echo, and stores it as the login setting's first entry. Returns the process's exit
// code: 0 when stored, 1 when the entries were empty or differed or the file could not be
// written, 2 without a terminal. Needs a QCoreApplication (the data root follows the program).
int setAdministratorPasswordFromTerminal();
