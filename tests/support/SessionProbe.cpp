// A program for the session tests: writes each of its arguments after the
// first on a line of its own into the pipe that the first one names.
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::string text;
    for (int i = 2; i < argc; ++i) text += std::string(argv[i]) + "\n";
    int fd = open(argv[1], O_WRONLY);
    if (fd < 0) return 1;
    ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    return written == static_cast<ssize_t>(text.size()) ? 0 : 1;
}
