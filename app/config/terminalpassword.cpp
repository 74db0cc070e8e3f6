#include "terminalpassword.h"

#include "loginpasswords.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int s_tty = -1;
termios s_saved{};
bool s_echoOff = false;

void restoreEcho()
{
    if (s_echoOff) {
        tcsetattr(s_tty, TCSANOW, &s_saved);
        s_echoOff = false;
    }
}

// Interrupted while the echo is off: the terminal gets its echo back before the program ends.
void onInterrupt(int signal)
{
    restoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void say(const char *text)
{
    const std::string line(text);
    [[maybe_unused]] const ssize_t written = write(s_tty, line.data(), line.size());
}

// One line typed without echo; false at the end of input.
bool readHidden(const char *prompt, std::string &line)
{
    // The echo goes off, and earlier keystrokes are dropped, before the prompt shows: whatever is
    // typed once the prompt is there is the answer, however fast it comes.
    termios quiet = s_saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    s_echoOff = tcsetattr(s_tty, TCSAFLUSH, &quiet) == 0;
    say(prompt);
    line.clear();
    char c = 0;
    bool gotLine = false;
    while (read(s_tty, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            gotLine = true;
            break;
        }
        line.push_back(c);
    }
    restoreEcho();
    return gotLine;
}

void wipe(std::string &text)
{
    for (char &c : text)
        c = '\0';
    text.clear();
}

} // namespace

int setAdministratorPasswordFromTerminal()
{
    s_tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s_tty < 0 || tcgetattr(s_tty, &s_saved) != 0) {
        std::fputs("Optrix --set-admin-password needs a terminal to read the password from.\n", stderr);
        if (s_tty >= 0)
            close(s_tty);
        return 2;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::signal(SIGHUP, onInterrupt);

    std::string first;
    std::string second;
    int result = 1;
    if (!readHidden("New administrator password: ", first) || !readHidden("Repeat it: ", second)) {
        say("Input ended: nothing changed.\n");
    } else if (first.empty()) {
        say("The password is empty: nothing changed.\n");
    } else if (first != second) {
        say("The two entries differ: nothing changed.\n");
    } else if (!LoginPasswords::setAdministrator(QString::fromLocal8Bit(first.data(), qsizetype(first.size())))) {
        say("The password could not be written: nothing changed.\n");
    } else {
        say(("The administrator password is changed in " + LoginPasswords::fileName().toStdString() + ".\n").c_str());
        result = 0;
    }
    wipe(first);
    wipe(second);
    close(s_tty);
    s_tty = -1;
    return result;
}
