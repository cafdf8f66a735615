// The exported entry points, one for each row of the table
// (qk/gateway_entry_points.inc): each passes its row and its arguments to
// the adapter (call.h), which hands them to the handler its row names
// (handlers.h). The build's export lists come from the same table, and a
// reduced variant leaves names out of its list, not out of this file.
//
// The benchmark variant (PORTALLIB_BENCH defined) puts a front before the
// adapter that answers record downloads and uploads at once when asked to
// (synthetic.h); the library the tools load has no such front.

#include "call.h"
#include "handlers.h"
#include "qk/gateway.h"

#if defined(PORTALLIB_BENCH)
#include "synthetic.h"
using Front = portallib::SyntheticFront;
#else
// No front: every call goes to the adapter.
struct Front {
    template <class... Args>
    static int call(const portallib::Entry& entry, std::type_identity_t<portallib::Handler<Args...>> handler,
                    Args... args) {
        return portallib::adapt<Args...>(entry, handler, args...);
    }
};
#endif

#if defined(_WIN32)
// Exported through the list the build writes, undecorated.
#define PORTALLIB_API extern "C"
#else
#define PORTALLIB_API extern "C" __attribute__((visibility("default")))
#endif

// (a, b) as ", a, b", () as nothing: the arguments after the handler.
#define PORTALLIB_MORE(...) __VA_OPT__(, ) __VA_ARGS__
#define PORTALLIB_THEN(args) PORTALLIB_MORE args

#define QK_GATEWAY_ENTRY(name, shape, kind, buffer, handler)                                                 \
    PORTALLIB_API int QK_STDCALL name QK_GATEWAY_PARAMS_##shape {                                             \
        static constexpr portallib::Entry entry{                                                             \
            #name, kind, buffer, qk::gateway::addressed(qk::gateway::Shape::shape)};                         \
        return Front::call(entry, portallib::handlers::handler PORTALLIB_THEN(QK_GATEWAY_ARGS_##shape));     \
    }
#include "qk/gateway_entry_points.inc"
#undef QK_GATEWAY_ENTRY
