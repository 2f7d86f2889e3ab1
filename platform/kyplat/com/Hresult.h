/*
 * Defines the signed 32-bit result code, its tests and the named codes. The top bit marks a
 * failure, so the sign alone separates failures from successes, and more than one value can mean
 * success.
 */
#ifndef KP_COM_HRESULT_H
#define KP_COM_HRESULT_H

#include <cstdint>

namespace kp::com {

// Result codes keep the 32-bit values hosts and components exchange, so a
// code logged or compared in a test reads the same as it would anywhere.
using HRESULT = int32_t;

// Codes are written as unsigned hex; those from 0x80000000 up turn negative here, which is what
// failed() looks for.
constexpr HRESULT makeHresult(uint32_t value)
{
    return static_cast<HRESULT>(value);
}

// S_FALSE passes this test as well, so a caller that must tell "yes" from "no" compares with S_OK.
constexpr bool succeeded(HRESULT hr)
{
    return hr >= 0;
}

constexpr bool failed(HRESULT hr)
{
    return hr < 0;
}

// A system error number turned into a failure code of the "system" facility.
constexpr HRESULT hresultFromErrno(int error)
{
    // The low 16 bits of the number go under 0x8007: error 2 becomes 0x80070002. Zero and negative
    // numbers name no system error and become the value of E_FAIL, so the result is a failure for
    // every input.
    return error <= 0 ? makeHresult(0x80004005u) : makeHresult(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

constexpr HRESULT S_OK = 0;
// A success that carries a negative answer, such as GetErrorInfo finding nothing to hand out.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = makeHresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = makeHresult(0x80004002u);
constexpr HRESULT E_POINTER = makeHresult(0x80004003u);
constexpr HRESULT E_ABORT = makeHresult(0x80004004u);
constexpr HRESULT E_FAIL = makeHresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = makeHresult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = makeHresult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = makeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = makeHresult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = makeHresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeHresult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = makeHresult(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = makeHresult(0x80040201u);
constexpr HRESULT SELFREG_E_TYPELIB = makeHresult(0x80040200u);
constexpr HRESULT CO_E_ALREADYINITIALIZED = makeHresult(0x800401F1u);
constexpr HRESULT CO_E_CLASSSTRING = makeHresult(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = makeHresult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = makeHresult(0x800401F9u);
// The storage codes share the upper half 0x8003.
constexpr HRESULT STG_E_INVALIDFUNCTION = makeHresult(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = makeHresult(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = makeHresult(0x80030003u);
constexpr HRESULT STG_E_ACCESSDENIED = makeHresult(0x80030005u);
constexpr HRESULT STG_E_INVALIDPOINTER = makeHresult(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = makeHresult(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = makeHresult(0x8003001Eu);
constexpr HRESULT STG_E_INVALIDPARAMETER = makeHresult(0x80030057u);
constexpr HRESULT STG_E_INVALIDNAME = makeHresult(0x800300FCu);
constexpr HRESULT STG_E_INVALIDFLAG = makeHresult(0x800300FFu);

} // namespace kp::com

#endif
