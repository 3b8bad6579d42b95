/* Preloaded by scripts/sanitize.sh into every test process: dlclose() leaves the library
 * mapped. libVLC unloads its plug-ins (and the libraries they pulled in) when its instance is
 * released; what those libraries still hold from their own globals then looks unreachable to
 * LeakSanitizer, and its stacks point into "<unknown module>". With every library kept until
 * the process ends, such memory stays reachable and real leaks keep their names. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
