#ifndef KY_VERSION_H
#define KY_VERSION_H

// The banner texts of the console tools, without line ends.
class Version
{
public:
    static const char *linker();
    static const char *librarian();
    static const char *coff2cod_short();
    static const char *coff2cod();
    static const char *coff2hex();
    static const char *coffdump();
    static const char *coddump();
    static const char *disasm();
    static const char *notice();
};

#endif
