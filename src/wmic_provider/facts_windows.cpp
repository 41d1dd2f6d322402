/*
 * Reads one fact from WMI on Windows. read_facts sets a deadline, query_wmi opens COM for the
 * calling thread, connects to ROOT\CIMV2 and runs a one-property WQL query, and collect_values
 * pulls instances one at a time, turning each value into wmic-style text with variant_text. Every
 * failing COM call becomes an unreadable error whose message carries the HRESULT in hex and the
 * system's text for it; running out of time becomes a timed_out error. The small wrappers release
 * COM references, BSTRs and VARIANTs on every early return. For the user-name fact, an empty WMI
 * answer is replaced by the session's own user name.
 */
#include "wmic_provider/facts.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#define SECURITY_WIN32
#include <objbase.h>
#include <oleauto.h>
#include <security.h>
#include <wbemidl.h>
#include <windows.h>

#include "base/os_error.h"
#include "base/text.h"
#include "wmic_provider/kernel_text.h"
#include "wmic_provider/wmi_windows.h"

namespace wmic_provider {

using inventario::trim_ascii_white_space;

namespace {

std::string utf8_from_wide(std::wstring_view text)
{
    // The reinterpret_cast relies on wchar_t being 16 bits wide on Windows, so the same code units
    // are read as UTF-16.
    return inventario::from_utf16({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}

// Owns one reference to a COM interface.
template <typename Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }
    // Releasing and clearing together keep a second reset, or the destructor after one, from
    // releasing the same reference twice.
    void reset()
    {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }
    // The slot a COM call fills with a new reference.
    Interface** out()
    {
        // Any held reference is dropped first, because the callee overwrites the slot without
        // releasing what was in it.
        reset();
        return &pointer_;
    }
    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// COM for this thread, for as long as the object lives.
class ComApartment {
public:
    // The result is kept rather than thrown, so callers must check result() before using COM.
    ComApartment() : result_{::CoInitializeEx(nullptr, COINIT_MULTITHREADED)} {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment()
    {
        // Only a successful CoInitializeEx is balanced by CoUninitialize, including S_FALSE when
        // COM was already initialized on this thread; a failed one, such as a changed apartment
        // mode, must not be.
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

class Bstr {
public:
    // The copy is allocated here and freed in the destructor; SysFreeString accepts the null left
    // by a failed allocation.
    explicit Bstr(const wchar_t* text) : text_{::SysAllocString(text)} {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { ::SysFreeString(text_); }
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

class Variant {
public:
    // VariantInit sets the type to VT_EMPTY, so VariantClear in the destructor is valid even if no
    // call ever fills the value.
    Variant() { ::VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { ::VariantClear(&value_); }
    VARIANT* get() { return &value_; }

private:
    VARIANT value_;
};

// "what failed: 0x80041010 system text".
std::string failure(std::string_view what, HRESULT result)
{
    // Sixteen bytes hold "0x", eight hex digits and the terminator.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    std::string message = std::string{what} + ": " + code;
    if (const auto text = inventario::system_error_text(static_cast<int>(result))) {
        const std::string_view system_text = trim_ascii_white_space(*text);
        if (!system_text.empty()) {
            message.append(" ").append(system_text);
        }
        // Trailing full stops of the system text are dropped so the message reads as one clause
        // inside a longer line.
        while (message.ends_with('.')) {
            message.pop_back();
        }
    }
    return message;
}

// The value as wmic shows it: text as it stands, numbers in decimal, NULL as empty text.
std::expected<std::string, std::string> variant_text(VARIANT& value)
{
    // Common scalar types are formatted here directly; any other type falls through to an OLE
    // automation conversion below.
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::string{};
    case VT_BSTR:
        return utf8_from_wide({value.bstrVal, ::SysStringLen(value.bstrVal)});
    case VT_BOOL:
        // Any value other than VARIANT_FALSE counts as TRUE, not only VARIANT_TRUE.
        return std::string{value.boolVal == VARIANT_FALSE ? "FALSE" : "TRUE"};
    case VT_I1:
        // cVal is a char, which std::to_string takes as int, so it prints as a number and not as a
        // character.
        return std::to_string(value.cVal);
    case VT_UI1:
        return std::to_string(value.bVal);
    case VT_I2:
        return std::to_string(value.iVal);
    case VT_UI2:
        return std::to_string(value.uiVal);
    case VT_I4:
        return std::to_string(value.lVal);
    case VT_UI4:
        return std::to_string(value.ulVal);
    case VT_I8:
        return std::to_string(value.llVal);
    case VT_UI8:
        return std::to_string(value.ullVal);
    default:
        break;
    }
    Variant converted;
    // Flags 0 ask for the default conversion to a BSTR; the converted copy is cleared when
    // converted goes out of scope.
    const HRESULT result = ::VariantChangeType(converted.get(), &value, 0, VT_BSTR);
    if (FAILED(result)) {
        return std::unexpected{
            failure("cannot show a value of variant type " + std::to_string(value.vt), result)};
    }
    return utf8_from_wide({converted.get()->bstrVal, ::SysStringLen(converted.get()->bstrVal)});
}

FactsError unreadable(std::string message)
{
    return FactsError{FactsFailure::unreadable, std::move(message)};
}

FactsError unreadable(std::string_view what, HRESULT result)
{
    return unreadable(failure(what, result));
}

bool passed(const WmiDeadline& deadline)
{
    // A deadline reached exactly counts as passed.
    return std::chrono::steady_clock::now() >= deadline.at;
}

std::expected<std::vector<std::string>, FactsError> query_wmi(const FactQuery& wanted,
                                                              const WmiDeadline& deadline)
{
    // Declared first so it is destroyed last, after every ComPtr below has released its interface
    // while COM is still initialized.
    const ComApartment apartment;
    if (FAILED(apartment.result())) {
        return std::unexpected{unreadable("CoInitializeEx", apartment.result())};
    }
    // Already set by a host that embeds us is fine; WMI only needs impersonation to be allowed.
    const HRESULT security =
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    // RPC_E_TOO_LATE means process security was already set, which is accepted as the comment
    // above says; any other failure stops the query.
    if (FAILED(security) && security != RPC_E_TOO_LATE) {
        return std::unexpected{unreadable("CoInitializeSecurity", security)};
    }
    ComPtr<IWbemLocator> locator;
    HRESULT result = ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWbemLocator, reinterpret_cast<void**>(locator.out()));
    if (FAILED(result)) {
        return std::unexpected{unreadable("cannot create the WMI locator", result)};
    }
    ComPtr<IWbemServices> services;
    const Bstr name_space{L"ROOT\\CIMV2"};
    // ConnectServer takes no timeout; this flag makes WMI give up after its own two minutes
    // instead of never. Past our deadline by then, the query is not started.
    result =
        locator->ConnectServer(name_space.get(), nullptr, nullptr, nullptr,
                               WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, services.out());
    if (FAILED(result)) {
        return std::unexpected{unreadable("cannot connect to WMI ROOT\\CIMV2", result)};
    }
    // Checked right after connecting, because that call alone does not honour the deadline.
    if (passed(deadline)) {
        return std::unexpected{timed_out(wanted.wmi_class, deadline)};
    }
    // Sets impersonation on the services proxy itself, so calls through it use call-level
    // authentication with this process's identity.
    result = ::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                 EOAC_NONE);
    if (FAILED(result)) {
        return std::unexpected{unreadable("CoSetProxyBlanket", result)};
    }
    // wanted comes from the fixed query table matched in parse_command_line, so the WQL is built
    // by plain concatenation.
    const std::wstring text =
        std::wstring{L"SELECT "} + wanted.wmi_property + L" FROM " + wanted.wmi_class;
    const Bstr language{L"WQL"};
    const Bstr query{text.c_str()};
    ComPtr<IEnumWbemClassObject> instances;
    // Semi-synchronous: ExecQuery returns at once and each Next waits only as long as it is told.
    result = services->ExecQuery(language.get(), query.get(),
                                 WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                 instances.out());
    if (FAILED(result)) {
        // The failed query's own text names what failed in the message.
        return std::unexpected{unreadable(utf8_from_wide(text), result)};
    }
    // The ComPtr keeps the enumerator alive until collect_values returns.
    return collect_values(*instances.get(), wanted.wmi_class, wanted.wmi_property, deadline);
}

// DOMAIN\user of the session that runs us.
std::expected<std::string, std::string> session_user()
{
    wchar_t name[512];
    // The length is in characters. On success it is set to the name's length without the
    // terminator, which bounds the conversion below.
    ULONG length = sizeof name / sizeof name[0];
    if (!::GetUserNameExW(NameSamCompatible, name, &length)) {
        // The Win32 error is wrapped as an HRESULT so failure() formats it like the COM errors.
        return std::unexpected{failure("GetUserNameExW", HRESULT_FROM_WIN32(::GetLastError()))};
    }
    return utf8_from_wide({name, length});
}

} // namespace

WmiDeadline deadline_from_now(std::chrono::milliseconds limit)
{
    // The limit is kept as well as the end time so a timeout message can state the limit that was
    // asked for.
    return {std::chrono::steady_clock::now() + limit, limit};
}

FactsError timed_out(const wchar_t* class_name, const WmiDeadline& deadline)
{
    const auto milliseconds = deadline.limit.count();
    // Whole seconds print as seconds and anything else as milliseconds: 5000 gives "5 s", 1500
    // gives "1500 ms", and 0 gives "0 ms".
    const std::string limit = milliseconds % 1000 == 0 && milliseconds != 0
                                  ? std::to_string(milliseconds / 1000) + " s"
                                  : std::to_string(milliseconds) + " ms";
    return FactsError{FactsFailure::timed_out,
                      utf8_from_wide(class_name) + " did not answer within " + limit};
}

std::expected<std::vector<std::string>, FactsError> collect_values(IEnumWbemClassObject& instances,
                                                                   const wchar_t* class_name,
                                                                   const wchar_t* property,
                                                                   const WmiDeadline& deadline)
{
    // Rebuilt from the class and property only to name the query in failure messages.
    const std::string query_text =
        "SELECT " + utf8_from_wide(property) + " FROM " + utf8_from_wide(class_name);
    std::vector<std::string> values;
    for (;;) {
        // Rounding up keeps a fraction of a millisecond from becoming a zero wait: 0.3 ms left
        // waits 1 ms, while no time left ends the loop as timed out.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline.at - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::unexpected{timed_out(class_name, deadline)};
        }
        ComPtr<IWbemClassObject> instance;
        ULONG returned = 0;
        // Asks for one instance per call and waits at most the time left, clamped to what a LONG
        // can hold.
        const HRESULT result =
            instances.Next(static_cast<LONG>(std::min<long long>(left.count(), LONG_MAX)), 1,
                           instance.out(), &returned);
        // WBEM_S_TIMEDOUT is a success code, so it must be tested before FAILED, which would let
        // it through.
        if (result == WBEM_S_TIMEDOUT) {
            return std::unexpected{timed_out(class_name, deadline)};
        }
        if (FAILED(result)) {
            return std::unexpected{unreadable(query_text, result)};
        }
        // A success with nothing returned is the end of the enumeration, and the values gathered
        // so far, possibly none, are the answer.
        if (returned == 0) {
            return values;
        }
        Variant value;
        const HRESULT got = instance->Get(property, 0, value.get(), nullptr, nullptr);
        if (FAILED(got)) {
            return std::unexpected{unreadable(query_text, got)};
        }
        // One value that cannot be shown fails the whole query rather than being skipped.
        auto shown = variant_text(*value.get());
        if (!shown) {
            return std::unexpected{unreadable(std::move(shown.error()))};
        }
        values.push_back(std::move(*shown));
    }
}

std::expected<Facts, FactsError> read_facts(Fact fact, const FactSources& sources)
{
    // This one deadline covers connecting, querying and every Next together, not each step
    // separately.
    const WmiDeadline deadline = deadline_from_now(sources.time_limit);
    auto values = query_wmi(fact_query(fact), deadline);
    if (!values) {
        return std::unexpected{std::move(values.error())};
    }
    // WMI knows only the console session's user; a remote-desktop session leaves it empty.
    if (fact == Fact::computer_user_name && (values->empty() || values->front().empty())) {
        // All WMI values are replaced by the single session user; failing to get that user is
        // reported as unreadable rather than as an empty answer.
        auto user = session_user();
        if (!user) {
            return std::unexpected{unreadable(std::move(user.error()))};
        }
        *values = {std::move(*user)};
    }
    // Facts read from WMI never carry a notice.
    return Facts{std::move(*values), {}};
}

} // namespace wmic_provider
