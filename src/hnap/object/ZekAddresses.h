#pragma once
// The kit's address values: plain values with a blank flag. Blank stands for an absent member and
// is sent as an empty element; parsing text reports failure instead of storing a wrong address.

#include "hnap/core/ZekElementTree.h"

#include <string>

namespace Zek {

class IPv4Address {
public:
    // Null gives the blank value (octets 0).
    IPv4Address(const _Zek_IPAddress* address = nullptr);
    IPv4Address(const _Zek_IPAddress& address);
    // The 32-bit form: the first octet in the lowest byte.
    IPv4Address(unsigned long address);

    static const IPv4Address& Blank();
    bool IsBlank() const { return fBlank_; }
    unsigned long GetAddress() const;
    const _Zek_IPAddress* GetAddressBytes() const { return &zekipaddr_; }

    // The octets alone decide; a blank value equals 0.0.0.0.
    bool operator==(const IPv4Address& other) const;
    bool operator!=(const IPv4Address& other) const { return !(*this == other); }

    // buffer holds at least 16 characters; a blank value writes "".
    void ToString(char* buffer) const;
    std::string ToString() const;
    void ToStringW(wchar_t* buffer) const;
    std::wstring ToStringW() const;

    bool Parse(const char* text);
    bool ParseW(const wchar_t* text);

private:
    _Zek_IPAddress zekipaddr_;
    bool fBlank_;
};

class MACAddress {
public:
    MACAddress(const Zek_MACAddress* address = nullptr);
    MACAddress(const Zek_MACAddress& address);

    static const MACAddress& Blank();
    bool IsBlank() const { return fBlank_; }
    // Null when blank.
    const unsigned char* GetAddress() const { return fBlank_ ? nullptr : zekmacaddr_.bytes; }
    const Zek_MACAddress* GetAddressBytes() const { return &zekmacaddr_; }

    bool operator==(const MACAddress& other) const;
    bool operator!=(const MACAddress& other) const { return !(*this == other); }

    // buffer holds at least 18 characters; a blank value writes "".
    void ToString(char* buffer) const;
    std::string ToString() const;
    void ToStringW(wchar_t* buffer) const;
    std::wstring ToStringW() const;

    bool Parse(const char* text);
    bool ParseW(const wchar_t* text);

private:
    Zek_MACAddress zekmacaddr_;
    bool fBlank_;
};

// Bytes of a base64Binary member; the object owns its copy.
class Blob {
public:
    Blob() : pbData_(nullptr), cbData_(0) {}
    // A failed allocation leaves the Blob empty.
    Blob(const void* data, int size);
    Blob(const Blob& other) : Blob(other.pbData_, other.cbData_) {}
    Blob(Blob&& other) noexcept : pbData_(other.pbData_), cbData_(other.cbData_) {
        other.pbData_ = nullptr;
        other.cbData_ = 0;
    }
    Blob& operator=(const Blob& other);
    Blob& operator=(Blob&& other) noexcept;
    ~Blob();

    const void* GetData() const { return pbData_; }
    int GetSize() const { return cbData_; }

private:
    unsigned char* pbData_;
    int cbData_;
};

} // namespace Zek
