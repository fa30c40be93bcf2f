// A hostile page's view of the COM servers: every class a server registers,
// created by ProgID and driven through the members its type library lists
// with the limits of every argument type, one step at a time. A step is one
// line of text, so what the random run did is what a replay does:
//
//   class PROGID                    a new instance (hosted in place when a control)
//   @N call|get|put|putref NAME TOKEN...
//                                   member NAME of object N (0 the instance,
//                                   later ones objects members answered)
//   !draw  !pump                    the instance drawn into a memory DC; the
//                                   clock moved on and messages and paints run
//   !stream S  !storage S  !bag S   the control's saved state mutated by seed
//                                   S and loaded into a new hosted instance
//
// TOKEN names a value of the hostile table (comfuzz.cpp: Value).
#pragma once

#include <yx/yxcom.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace comfuzz {

// A class as the server registered it.
struct ClassEntry {
    std::string progId;
    bool control = false;
};

// One member as a script reaches it: name, DISPID, invoke kind and the
// declared VARTYPE of each parameter the caller passes (BYREF and ARRAY
// flags kept; the retval is the result, not a parameter).
struct Member {
    std::string name;
    DISPID id = 0;
    WORD kind = 0; // INVOKE_FUNC, INVOKE_PROPERTYGET ...
    std::vector<VARTYPE> params;
    // [out] without [in]: the value arrives empty (a COM caller's rule),
    // whatever the member writes replaces nothing
    std::vector<bool> outOnly;
};

// A member the run must not call: the server's name, the class ProgID or *,
// the member name (case aside).
struct Exclusion {
    std::string server, progId, member;
};

// The registry the server wrote: its classes with a ProgID, by ProgID.
std::vector<ClassEntry> RegisteredClasses(const std::string &registryDir, const std::string &modulePath);

// Drives one class instance through steps; writes every step to the log
// (one line, before it runs) so that a crash leaves its sequence behind.
class Session {
public:
    Session(const ClassEntry &cls, int logFd);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // False when the instance could not be made (not a fault: some classes
    // are made only by other objects).
    bool Created() const { return !m_objects.empty(); }
    // Runs one step line; false when it names nothing that exists.
    bool Step(const std::string &line);
    const std::vector<Member> &Members(size_t object);
    size_t Objects() const { return m_objects.size(); }
    size_t Steps() const;
    void Release();

private:
    bool Run(const std::string &line);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<IDispatch *> m_objects;
};

// The hostile table: every token name, and the neutral token of a declared type.
const std::vector<std::string> &AllTokens();
std::vector<std::string> TokensFor(VARTYPE declared);
std::string NeutralToken(VARTYPE declared);
// A by-reference token of exactly the declared by-reference type.
bool SameReference(const std::string &token, VARTYPE declared);

// How a child ended: clean, or its exit status, signal or hang, with the
// steps it logged.
struct Outcome {
    bool clean = false;
    std::string how;
    std::string fault; // where the sanitizer saw it (file:line or its summary), or "hang"
    std::vector<std::string> log;
};
// The body in a child process of its own: a scratch folder (the registry,
// and a working folder it runs in), a memory cap (RLIMIT_AS; under the
// address sanitizer the test's allocation limit) and a time limit. The
// body gets the scratch folder and the descriptor of its step log; its
// answer is the exit status (0 clean).
Outcome RunChild(const std::function<int(const std::string &scratch, int logFd)> &body, int seconds, bool quiet);
std::vector<std::string> ReadLines(const std::string &path);
// The run's seed: YX_COMFUZZ_SEED, else a fixed one.
uint64_t Seed();
uint64_t Fnv(const std::string &s);

// Byte mutations of saved state (flips, odd bytes, cuts, repeats, big fields).
void Mutate(std::string &bytes, uint64_t seed);

} // namespace comfuzz
