// A program that does nothing but end with a known status. Built with the same compiler
// as the program under test, it tells a test whether this machine can run that kind of
// Windows program at all: a 32-bit one needs a kernel that executes 32-bit x86 code and
// a 32-bit Wine, which not every machine has.
int main() {
    return 42;
}
