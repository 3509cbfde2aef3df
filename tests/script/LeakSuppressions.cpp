// fontconfig keeps blocks of its parsed configuration unreachable for the life of the process; the
// sanitizer build of this test binary is told to ignore them (and nothing else).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
