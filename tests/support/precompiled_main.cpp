// The program that compiles the test programs' precompiled header (tests/support/precompiled.h); it
// is never run.
int main() { return 0; }
