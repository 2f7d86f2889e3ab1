/*
 * Returns the tools' fixed banner texts as string literals, which last for the whole run and must
 * not be freed. The version number is repeated in each banner, so a change has to touch them all.
 */
#include "Version.h"

const char *Version::linker() { return "KYLINK 3.92, Linker"; }
const char *Version::librarian() { return "KYLIB 3.92, Librarian"; }
const char *Version::coff2cod_short() { return "KY2COD 3.92"; }
const char *Version::coff2cod() { return "KY2COD 3.92, COFF to COD File Converter"; }
const char *Version::coff2hex() { return "KY2HEX 3.92, COFF to HEX File Converter"; }
const char *Version::coffdump() { return "KYCOFF 3.92, COFF Dump Utility"; }
const char *Version::coddump() { return "KYCOD 3.92, COD Dump Utility"; }
const char *Version::disasm() { return "KYDIS 3.92, COFF Disassembler"; }
const char *Version::notice() { return "Copyright (c) The KY tool suite developers. Free to use and share."; }
