// qdgen: turns the device data file into the C++ source of the device table,
// or, with --processors, of the assembler's processor table.
//
//   qdgen <devices.tsv> <output.cpp>
//   qdgen --processors <devices.tsv> <output.cpp>
//
// Runs at build time. It checks what the build relies on (field shapes,
// number ranges, unique names and codes, id order, alias targets); the value
// rules across the table are the device tests' business. On any fault it
// names the line, writes nothing and exits with status 1.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads the tab-separated device file, checks it and writes one of two generated C++ tables.
// readFile() turns D lines into Device records and A lines into Alias records, and resolves the
// aliases once the whole file is in. The first bad line throws a Fault, which main() prints with
// its line number. Output is opened only after the input has been accepted, and goes to a
// temporary file that then replaces the target. Both writers rely on the checks made while
// reading, such as the length of names and the existence of alias targets.
struct Device {
    int line;
    unsigned long id;
    std::string name;
    unsigned long code;
    std::string family;
    unsigned long programLocations;
    unsigned long pages;
    unsigned long dataLocations;
    unsigned long banks;
    // 0 for ENHAR, whose data line must hold "-" in this field.
    unsigned long gprThreshold;
    unsigned long extendedMode;
    unsigned long core;
    unsigned long eeprom;
    // 0 outside ENHAR, where the field must be "-".
    unsigned long access;
    unsigned long config2;
    unsigned long lfsrNote;
};

// A further name of the assembler's: a device's code and geometry under
// another core type or spelling.
struct Alias {
    int line;
    std::string name;
    std::string device;
    unsigned long core;
    unsigned long listed;
    // A separate flag, because 0 is itself a valid last address. When false, the row uses the
    // address derived from the device's program locations.
    bool hasLastAddress;
    unsigned long lastAddress;
};

// Thrown by value wherever a line is refused and caught only in main(), so the first fault ends
// the run.
struct Fault {
    int line;
    std::string text;
};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Keeps empty fields, so n tabs give n + 1 fields and positions stay fixed: "D", tab, "1", tab,
// tab, "X" gives four fields, the third empty.
std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type tab = line.find('\t', start);
        // Without a further tab, npos - start is a huge count, and substr() cuts it down to the
        // rest of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Carries the line number so that each field check can throw a Fault that names it.
class Reader {
public:
    explicit Reader(int line) : cLine(line) {}

    // Accepts plain decimal or 0x hexadecimal, with no sign or spaces. A leading 0 alone does not
    // mean octal: "010" is 10.
    unsigned long number(const std::string &field, const char *what, unsigned long max) const
    {
        std::string digits = field;
        int base = 10;
        // A bare "0x" is too short for the prefix, so it is read as decimal and refused at the x.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            digits = digits.substr(2);
            base = 16;
        }
        // Ten digits hold less than 2^40 even in base 16, so the sum below cannot overflow before
        // it is compared with max.
        if (digits.empty() || digits.size() > 10)
            fail(what, field);
        unsigned long long value = 0;
        for (char c : digits) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                fail(what, field);
            // "0x1F" gives 1, then 1 * 16 + 15 = 31.
            value = value * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
        }
        // Compared in the wide type before narrowing, since unsigned long may have only 32 bits.
        if (value > max)
            fail(what, field);
        return static_cast<unsigned long>(value);
    }

    // Limits names to 1 to 8 ASCII letters and digits. The writers put them between quotes without
    // escaping, which depends on this.
    std::string name(const std::string &field, const char *what) const
    {
        if (field.empty() || field.size() > 8)
            fail(what, field);
        for (char c : field)
            if (!isAlnum(c))
                fail(what, field);
        return field;
    }

    // Being marked noreturn lets number() leave digit unset in its refusing branch.
    [[noreturn]] void fail(const char *what, const std::string &field) const
    {
        throw Fault{cLine, std::string("bad ") + what + " '" + field + "'"};
    }

private:
    int cLine;
};

// Serves as the list of accepted families and gives the identifier that writeTable() prints,
// unquoted, for each.
const std::map<std::string, const char *> kFamilies = {
    {"MIDRO", "MIDRO"}, {"HIVEK", "HIVEK"}, {"TARNA", "TARNA"}, {"ENHAR", "ENHAR"}};

// The assembler's core type must agree with the device's family, or the two
// tables generated from this file would disagree about a device.
bool coreFitsFamily(unsigned long core, const std::string &family)
{
    if (family == "TARNA")
        return core == 1;
    if (family == "MIDRO")
        return core == 2;
    if (family == "HIVEK")
        return core == 3 || core == 4;
    // Only ENHAR gets here, as readDevice() has checked the family first. Cores 0, 5 and 6 fit no
    // family and so are refused for devices.
    return core == 7;
}

// The family is checked before the fields whose meaning depends on it: gpr, core, access and
// lfsrnote.
Device readDevice(const std::vector<std::string> &f, int line)
{
    // The count includes the leading "D", and it must be checked before f is indexed.
    if (f.size() != 16)
        throw Fault{line, "a device line has 16 fields, this one " + std::to_string(f.size())};
    Reader r(line);
    Device d;
    d.line = line;
    d.id = r.number(f[1], "id", 0x7FFFFFFF);
    d.name = r.name(f[2], "name");
    d.code = r.number(f[3], "code", 0xFFFF);
    if (kFamilies.find(f[4]) == kFamilies.end())
        r.fail("family", f[4]);
    d.family = f[4];
    d.programLocations = r.number(f[5], "progloc", 0xFFFFFFFF);
    d.pages = r.number(f[6], "pages", 0xFFFF);
    d.dataLocations = r.number(f[7], "dataloc", 0xFFFFFFFF);
    d.banks = r.number(f[8], "banks", 0xFFFF);
    if (d.family == "ENHAR") {
        if (f[9] != "-")
            r.fail("gpr (ENHAR has none)", f[9]);
        d.gprThreshold = 0;
    } else {
        d.gprThreshold = r.number(f[9], "gpr", 0xFFFFFFFF);
    }
    d.extendedMode = r.number(f[10], "ext", 1);
    d.core = r.number(f[11], "core", 7);
    if (!coreFitsFamily(d.core, d.family))
        r.fail("core for the family", f[11]);
    d.eeprom = r.number(f[12], "eeprom", 0xFFFFFFFF);
    d.access = 0;
    if (d.family == "ENHAR")
        d.access = r.number(f[13], "access", 0xFF);
    else if (f[13] != "-")
        r.fail("access (ENHAR only)", f[13]);
    d.config2 = r.number(f[14], "config2", 1);
    // Outside ENHAR the maximum is 0, so only a zero passes.
    d.lfsrNote = r.number(f[15], "lfsrnote", d.family == "ENHAR" ? 1 : 0);
    return d;
}

std::vector<Device> readFile(std::istream &in, std::vector<Alias> &aliases)
{
    std::vector<Device> devices;
    // Devices and aliases share this map, so an alias cannot repeat a device's name, nor can two
    // names differ only in case.
    std::map<std::string, int> names;   // upper-case name -> line
    std::map<unsigned long, int> codes; // code -> line
    std::map<std::string, const Device *> byName;

    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // The file is opened in binary mode, so a CRLF line still ends in '\r' here, which would
        // otherwise become part of the last field.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> f = splitTabs(text);
        std::string key;
        if (f[0] == "D") {
            Device d = readDevice(f, line);
            // The first device must have id 1, and each later one the next number, so an id is
            // also the row's position counted from 1.
            if (d.id != devices.size() + 1)
                throw Fault{line, "device ids run from 1 without a gap; expected " +
                                      std::to_string(devices.size() + 1)};
            key = upper(d.name);
            // emplace() leaves an existing entry alone, so the lookup in the message gives the
            // line that used the code first.
            if (!codes.emplace(d.code, line).second)
                throw Fault{line, "code '" + f[3] + "' already used on line " +
                                      std::to_string(codes[d.code])};
            devices.push_back(d);
        } else if (f[0] == "A") {
            if (f.size() != 5 && f.size() != 6)
                throw Fault{line, "an alias line has 5 or 6 fields, this one " + std::to_string(f.size())};
            Reader r(line);
            key = upper(r.name(f[1], "alias name"));
            if (key != f[1])
                r.fail("alias name (upper case only)", f[1]);
            // The device name is stored unchecked, because an alias may stand before the device it
            // refers to.
            Alias a{line, f[1], f[2], r.number(f[3], "core", 7), r.number(f[4], "listed", 1), false, 0};
            if (f.size() == 6 && f[5] != "-") {
                a.hasLastAddress = true;
                a.lastAddress = r.number(f[5], "lastaddr", 0xFFFFFFFF);
            }
            aliases.push_back(a);
        } else {
            throw Fault{line, "a line starts with D or A, not '" + f[0] + "'"};
        }
        if (!names.emplace(key, line).second)
            throw Fault{line, "name '" + key + "' already used on line " + std::to_string(names[key])};
    }
    if (devices.empty())
        throw Fault{line, "no device lines"};

    // The pointers are taken only after the last push_back(), which could have moved the elements.
    // The lookup is by exact spelling, so an alias must write the device's name in the same case.
    for (const Device &d : devices)
        byName[d.name] = &d;
    for (const Alias &a : aliases) {
        auto it = byName.find(a.device);
        if (it == byName.end())
            throw Fault{a.line, "alias of unknown device '" + a.device + "'"};
        // For a HIVEK device with core 3, an alias with core 3 or 6 is accepted and one with core
        // 4 is refused, although core 4 belongs to the same family.
        const Device &d = *it->second;
        // Memory parts (5 and 6) have no family; they borrow a device whose
        // program location has their width: 8 bits (ENHAR) or 16 (HIVEK).
        bool fits = a.core == 5   ? d.family == "ENHAR"
                    : a.core == 6 ? d.family == "HIVEK"
                                  : a.core == d.core;
        if (!fits)
            throw Fault{a.line, "alias core " + std::to_string(a.core) + " does not fit device '" + a.device + "'"};
    }
    return devices;
}

// Gives the low 5 bits for TARNA, the low 7 for MIDRO and the low 8 for HIVEK and ENHAR.
unsigned long bankMask(const std::string &family)
{
    return family == "TARNA" ? 0x1F : family == "MIDRO" ? 0x7F : 0xFF;
}

// One row of the assembler's processor table.
void writeProcessorRow(std::ostream &out, const std::string &name, unsigned long listed, const Device &d,
                       unsigned long core, unsigned long lastAddress)
{
    // Goes by the core of the row, which for an alias may differ from the device's own.
    unsigned long eepromStart = core == 7 ? 0xF00000 : 0x2100;
    // With 128 bytes on core 2 the last address is 0x2100 + 128 - 1 = 0x217F; with 256 on core 7
    // it is 0xF000FF. A device without EEPROM gets 0 instead of the address before the start.
    unsigned long lastEeprom = d.eeprom ? eepromStart + d.eeprom - 1 : 0;
    char row[256];
    std::snprintf(row, sizeof row, "    {\"%s\", %lu, 0x%04lX, %lu, 0x%lX, 0x%lX, %lu, 0x%lX, 0x%lX, %lu, %lu, %lu},\n",
                  upper(name).c_str(), listed, d.code, core, lastAddress, bankMask(d.family), d.banks, lastEeprom,
                  d.access, d.extendedMode, d.config2, d.lfsrNote);
    out << row;
}

// Writes the devices in id order, then the aliases in file order; the printed count is the sum of
// both.
void writeProcessorTable(std::ostream &out, const std::vector<Device> &devices, const std::vector<Alias> &aliases)
{
    out << "// Generated by qdgen from devices.tsv. Edit that file, not this one.\n\n"
           "#include \"AsmInit.h\"\n\n"
           "const int32_t kProcessorCount = "
        << devices.size() + aliases.size()
        << ";\n\n"
           "const ProcessorRow kProcessorTable[] = {\n"
           "    // name, listed, id, core type, last program address, bank mask, banks, last EEPROM address,\n"
           "    // access split, extended support, two-operand configuration, LFSR note\n";
    std::map<std::string, const Device *> byName;
    for (const Device &d : devices) {
        byName[d.name] = &d;
        // 0x800 program locations give a last address of 0x7FF. With 0 locations the subtraction
        // wraps, and the mask keeps the result at 0xFFFFFFFF whatever the width of unsigned long.
        writeProcessorRow(out, d.name, 1, d, d.core, (d.programLocations - 1) & 0xFFFFFFFFul);
    }
    for (const Alias &a : aliases) {
        // at() finds the device because readFile() has already refused aliases of unknown ones.
        const Device &d = *byName.at(a.device);
        // Name, listed flag, core and any explicit last address come from the alias; the code and
        // the rest come from the device.
        writeProcessorRow(out, a.name, a.listed, d, a.core, a.hasLastAddress ? a.lastAddress : (d.programLocations - 1) & 0xFFFFFFFFul);
    }
    out << "};\n";
}

// Holds devices only, without aliases. Names keep the case of the data file, while the processor
// table prints them in upper case.
void writeTable(std::ostream &out, const std::vector<Device> &devices)
{
    out << "// Generated by qdgen from devices.tsv. Edit that file, not this one.\n\n"
           "#include \"qdprocTable.h\"\n\n"
           "const int kDeviceCount = "
        << devices.size()
        << ";\n\n"
           "const DeviceRecord kDeviceTable[] = {\n"
           "    // id, name, procType, instSet, programLocations, pages, dataLocations, banks, "
           "gprThreshold, extendedMode\n";
    char row[256];
    for (const Device &d : devices) {
        std::snprintf(row, sizeof row, "    {%lu, \"%s\", 0x%04lX, %s, 0x%lX, %lu, 0x%lX, %lu, 0x%lX, %lu},\n", d.id,
                      d.name.c_str(), d.code, kFamilies.at(d.family), d.programLocations, d.pages, d.dataLocations,
                      d.banks, d.gprThreshold, d.extendedMode);
        out << row;
    }
    out << "};\n";
}

} // namespace

int main(int argc, char **argv)
{
    // The option counts only with all four arguments present; with three, the first is taken as
    // the input file whatever it says.
    bool processors = argc == 4 && std::string(argv[1]) == "--processors";
    if (argc != 3 && !processors) {
        std::cerr << "usage: qdgen [--processors] <devices.tsv> <output.cpp>\n";
        return 1;
    }
    const std::string input = argv[processors ? 2 : 1];
    const std::string output = argv[processors ? 3 : 2];

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": cannot open\n";
        return 1;
    }
    std::vector<Device> devices;
    std::vector<Alias> aliases;
    try {
        // The whole input is checked before any output is opened, so a fault leaves an existing
        // table unchanged.
        devices = readFile(in, aliases);
    } catch (const Fault &fault) {
        std::cerr << input << ":" << fault.line << ": " << fault.text << "\n";
        return 1;
    }

    // Write beside the target and rename, so a failed run never leaves a
    // half-written table that a later build would take as good.
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (processors)
            writeProcessorTable(out, devices, aliases);
        else
            writeTable(out, devices);
        // Buffered text may fail to reach the disk only at the flush, so the state is tested
        // afterwards. The same test catches a temporary file that could not be opened.
        out.flush();
        if (!out) {
            std::cerr << temporary << ": cannot write\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    // The block above has ended, so the stream is closed before the file is renamed.
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": cannot replace\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
