#ifndef KY_DATA_H
#define KY_DATA_H

#include <cstdint>
#include <ostream>

// An owned byte buffer with deep-copying value semantics: the contents of
// one section. A buffer of size 0 never holds storage.
class Data
{
public:
    Data() = default;
    Data(uint32_t size, const char *source);
    explicit Data(uint32_t size);
    Data(const Data &other);
    Data(Data &&other) noexcept;
    Data &operator=(const Data &other);
    Data &operator=(Data &&other) noexcept;
    ~Data();

    unsigned char *bytes() { return cBytes; }
    const unsigned char *bytes() const { return cBytes; }
    uint32_t size() const { return cSize; }

    void append(const Data &other);
    void print(std::ostream &out) const;

private:
    uint32_t cSize = 0;
    unsigned char *cBytes = nullptr;
};

#endif
