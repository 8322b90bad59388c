// kvrpc.h - the ONC RPC runtime of the Zephrane suite (RPC version 2 messages,
// XDR data, UDP and TCP with record marking, the port mapper client).
//
// The classic ONC RPC C names, inside namespace kvrpc so that nothing clashes
// with a system RPC library. Everything reports by integer results (bool_t 1
// = success, 0 = failure; clnt_stat 0 = success) and nothing is thrown.
//
// Memory: a decode into a null pointer (string, optional pointer, list)
// allocates with malloc; xdr_free releases such objects and sets their
// pointers back to null. Objects to be decoded start zeroed. A failed decode
// in svc_getargs or clnt_call frees whatever it had allocated already.
//
// Threads: one CLIENT is used by one thread at a time. The service side keeps
// one process-wide table of transports and registered programs; svc_run_ex
// serves them (one loop at a time); svc_exit may be called from any thread
// and from a signal handler.
#pragma once

#include <netinet/in.h>
#include <sys/time.h>

#include <cstddef>
#include <cstdint>

namespace kvrpc {

using bool_t = int32_t;
using u_int = uint32_t;
using u_short = uint16_t;

// ---------------------------------------------------------------- XDR streams

enum xdr_op : int32_t { XDR_ENCODE = 0, XDR_DECODE = 1, XDR_FREE = 2 };

struct XDR;
// An XDR routine: encodes, decodes or frees the object it is given.
using xdrproc_t = bool_t (*)(XDR *, void *);

// The operations of one kind of stream. Words are 32-bit, in host order here
// and big-endian on the wire.
struct xdr_ops {
    bool_t (*x_getword)(XDR *, uint32_t *);
    bool_t (*x_putword)(XDR *, uint32_t);
    bool_t (*x_getbytes)(XDR *, char *, u_int);
    bool_t (*x_putbytes)(XDR *, const char *, u_int);
    // Decoding: the next n bytes in place (consumed), or null when fewer are left.
    const char *(*x_inline)(XDR *, u_int);
    // Decoding: the number of bytes left in the message.
    bool_t (*x_remaining)(XDR *, u_int *);
    void (*x_destroy)(XDR *);
};

struct XDR {
    xdr_op x_op = XDR_FREE;
    const xdr_ops *x_ops = nullptr;
    void *x_private = nullptr; // the stream's own state
    char *x_base = nullptr;    // memory streams: the next byte
    u_int x_handy = 0;         // memory streams: bytes left
    u_int x_depth = 0;         // optional pointers being decoded, to bound nesting
};

// A stream over a caller's buffer; decoding never reads past `size`.
void xdrmem_create(XDR *xdrs, char *addr, u_int size, xdr_op op);

// A record-marking stream (TCP): readit and writeit move bytes to and from the
// connection and return the count, or -1 (readit: 0 at end of stream).
// sendsize is the largest fragment written (0 = default); recvsize the largest
// record read (0 = default, 1 MiB). A record is read whole before it is decoded.
using xdrrec_io_t = int (*)(void *handle, char *buffer, int length);
void xdrrec_create(XDR *xdrs, u_int sendsize, u_int recvsize, void *handle, xdrrec_io_t readit,
                   xdrrec_io_t writeit);
// Ends the record being encoded and writes it out.
bool_t xdrrec_endofrecord(XDR *xdrs);
// Drops the rest of the record being decoded; the next read takes a new one.
// 0 once the stream has ended or failed.
bool_t xdrrec_skiprecord(XDR *xdrs);

// Releases a stream's own state (record streams; a no-op for memory streams).
void xdr_destroy(XDR *xdrs);

// The bytes left in a decoding stream.
bool_t xdr_bytes_avail(XDR *xdrs, u_int *count);

// ------------------------------------------------------------- XDR primitives

bool_t xdr_void(XDR *xdrs, void *);
bool_t xdr_int(XDR *xdrs, int32_t *ip);
bool_t xdr_u_int(XDR *xdrs, u_int *up);
bool_t xdr_u_short(XDR *xdrs, u_short *usp); // decoding refuses values above 65535
bool_t xdr_bool(XDR *xdrs, bool_t *bp);      // decoding refuses values other than 0 and 1
// Fixed-length opaque bytes, padded to a multiple of four.
bool_t xdr_opaque(XDR *xdrs, char *cp, u_int cnt);
// A counted string of at most maxsize bytes. Decoding into a null *cpp
// allocates; the length is checked against maxsize and the bytes left
// before anything is allocated or read.
bool_t xdr_string(XDR *xdrs, char **cpp, u_int maxsize);
// An optional pointer: a flag word, then the object when the flag is 1.
// Decoding into a null *objpp allocates objsize zeroed bytes.
bool_t xdr_pointer(XDR *xdrs, char **objpp, u_int objsize, xdrproc_t proc);
// Frees what a decode allocated inside *objp (not objp itself).
void xdr_free(xdrproc_t proc, void *objp);

// Largest nesting of optional pointers a decode accepts (linked lists).
inline constexpr u_int kMaxDecodeNesting = 4096;

// Turns a typed routine bool_t f(XDR *, T *) into an xdrproc_t without a
// function-pointer cast: xdr_proc<xdr_pmap>.
template <typename T> struct xdr_object_of;
template <typename T> struct xdr_object_of<bool_t (*)(XDR *, T *)> { using type = T; };
template <auto Routine> bool_t xdr_proc_adapter(XDR *xdrs, void *objp) {
    using Object = typename xdr_object_of<decltype(Routine)>::type;
    return Routine(xdrs, static_cast<Object *>(objp));
}
template <auto Routine> inline constexpr xdrproc_t xdr_proc = &xdr_proc_adapter<Routine>;

// --------------------------------------------------------- port mapper types

inline constexpr u_int PMAPPROG = 100000;
inline constexpr u_int PMAPVERS = 2;
inline constexpr u_short PMAPPORT = 111;
inline constexpr u_int PMAPPROC_NULL = 0;
inline constexpr u_int PMAPPROC_SET = 1;
inline constexpr u_int PMAPPROC_UNSET = 2;
inline constexpr u_int PMAPPROC_GETPORT = 3;
inline constexpr u_int PMAPPROC_DUMP = 4;
inline constexpr u_int PMAPPROC_CALLIT = 5;

// Largest UDP datagram payload over IPv4.
inline constexpr u_int kMaxUdpDatagram = 65507;

struct pmap {
    u_int pm_prog;
    u_int pm_vers;
    u_int pm_prot; // IPPROTO_TCP (6) or IPPROTO_UDP (17)
    u_int pm_port;
};
static_assert(sizeof(pmap) == 16);

struct pmaplist {
    pmap pml_map;
    pmaplist *pml_next;
};

// CALLIT arguments. The procedure's arguments travel as counted opaque
// bytes: encoding writes xdr_args(args_ptr) with its length (arglen is set);
// decoding hands xdr_args a stream of exactly arglen bytes.
struct rmtcallargs {
    u_int prog;
    u_int vers;
    u_int proc;
    u_int arglen;
    void *args_ptr;
    xdrproc_t xdr_args;
};

// CALLIT result: the port the call went to, then the results the same way.
struct rmtcallres {
    u_int port;
    u_int resultslen;
    void *results_ptr;
    xdrproc_t xdr_results;
};

bool_t xdr_pmap(XDR *xdrs, pmap *regs);
bool_t xdr_pmaplist(XDR *xdrs, pmaplist **rp); // iterative: any length within the message
bool_t xdr_rmtcall_args(XDR *xdrs, rmtcallargs *cap);
bool_t xdr_rmtcallres(XDR *xdrs, rmtcallres *crp);

// -------------------------------------------------------------------- clients

enum clnt_stat : int32_t {
    RPC_SUCCESS = 0,
    RPC_CANTENCODEARGS = 1,
    RPC_CANTDECODERES = 2,
    RPC_CANTSEND = 3,
    RPC_CANTRECV = 4,
    RPC_TIMEDOUT = 5,
    RPC_VERSMISMATCH = 6,
    RPC_AUTHERROR = 7,
    RPC_PROGUNAVAIL = 8,
    RPC_PROGVERSMISMATCH = 9,
    RPC_PROCUNAVAIL = 10,
    RPC_CANTDECODEARGS = 11,
    RPC_SYSTEMERROR = 12,
    RPC_UNKNOWNHOST = 13,
    RPC_PMAPFAILURE = 14,
    RPC_PROGNOTREGISTERED = 15,
    RPC_FAILED = 16
};

inline constexpr int RPC_ANYSOCK = -1;

// Hand-built messages (a call forwarded by the port mapper): writes a call
// header with null credentials; reads a reply header, giving its xid and
// RPC_SUCCESS when the results follow in the stream.
bool_t xdr_callheader(XDR *xdrs, u_int xid, u_int prog, u_int vers, u_int proc);
clnt_stat xdr_replyheader(XDR *xdrs, u_int *xid);

struct CLIENT; // opaque; made by the create calls, ended by clnt_destroy

// A UDP client. A zero port in *raddr is looked up at that host's port mapper
// (and written back). `wait` is the retry interval (zero: 1 s). With *sockp
// RPC_ANYSOCK a socket is made (and stored in *sockp) and closed by
// clnt_destroy; a given socket stays the caller's. Null on failure.
CLIENT *clntudp_create(sockaddr_in *raddr, u_int prog, u_int vers, timeval wait, int *sockp);
// A TCP client; the port as for UDP. With *sockp RPC_ANYSOCK a socket is made
// and connected (closed by clnt_destroy); a given socket must be connected
// already and stays the caller's. sendsz is the largest fragment sent, recvsz
// the largest reply record accepted (0 = 8 KiB and 1 MiB).
CLIENT *clnttcp_create(sockaddr_in *raddr, u_int prog, u_int vers, int *sockp, u_int sendsz,
                       u_int recvsz);
// A client for a host name or dotted address, "udp" or "tcp"; the port comes
// from the host's port mapper. Null on failure.
CLIENT *clnt_create(const char *host, u_int prog, u_int vers, const char *proto);
// Calls a procedure. A zero time-out means the default of 5 s. On failure
// the results are freed and left zeroed where they were allocated.
clnt_stat clnt_call(CLIENT *clnt, u_int proc, xdrproc_t inproc, void *in, xdrproc_t outproc,
                    void *out, timeval timeout);
void clnt_destroy(CLIENT *clnt);
// The text of a call status, for messages.
const char *clnt_sperrno(clnt_stat stat);

// ------------------------------------------------------------------- services

namespace detail {
class Transport;
}

struct SVCXPRT {
    int xp_sock = -1;
    u_short xp_port = 0; // host order
    detail::Transport *xp_transport = nullptr;
};

struct opaque_auth {
    int32_t oa_flavor;
    const char *oa_base; // valid while the request is dispatched
    u_int oa_length;
};

struct svc_req {
    u_int rq_prog;
    u_int rq_vers;
    u_int rq_proc;
    opaque_auth rq_cred;
    SVCXPRT *rq_xprt;
};
static_assert(offsetof(svc_req, rq_proc) == 8, "the procedure is the third 32-bit field");

using dispatch_t = void (*)(svc_req *, SVCXPRT *);

// A UDP service transport on `sock`, or with RPC_ANYSOCK on a new socket bound
// to `port` (0 = any). Null on failure.
SVCXPRT *svcudp_create(int sock, u_short port);
// A TCP service transport (a listener) likewise; sendsize is the largest
// reply fragment, recvsize the largest request record (0 = defaults).
SVCXPRT *svctcp_create(int sock, u_short port, u_int sendsize, u_int recvsize);
// Closes a transport (a listener with its connections). Not while a service
// loop runs on another thread.
void svc_destroy(SVCXPRT *xprt);

// Registers (prog, vers) with its dispatch routine for every transport and,
// when protocol is IPPROTO_UDP or IPPROTO_TCP, with the local port mapper at
// this transport's port (0 = no port mapper). 0 on failure.
bool_t svc_register(SVCXPRT *xprt, u_int prog, u_int vers, dispatch_t dispatch, int protocol);
// Removes (prog, vers) from the dispatch table and, when the local port
// mapper's entries of it still name the ports svc_register gave it here,
// from the port mapper; entries another server has made since stay.
void svc_unregister(u_int prog, u_int vers);

// Inside a dispatch routine:
bool_t svc_getargs(SVCXPRT *xprt, xdrproc_t proc, void *argsp);
bool_t svc_freeargs(SVCXPRT *xprt, xdrproc_t proc, void *argsp);
bool_t svc_sendreply(SVCXPRT *xprt, xdrproc_t proc, void *resultp);
void svcerr_noproc(SVCXPRT *xprt);
void svcerr_decode(SVCXPRT *xprt);
void svcerr_systemerr(SVCXPRT *xprt);
// Copies the 16-byte address of the current request's caller into *area.
void svc_getcaller(sockaddr_in *area, const SVCXPRT *xprt);
static_assert(sizeof(sockaddr_in) == 16);
// Copies the address of this host that answers the current request: the
// one the request was sent to (for a UDP broadcast, the address of the
// interface that took it), with the transport's port. Replies leave from it,
// so that clients on connected sockets take them on a host of several
// addresses.
void svc_getlocal(sockaddr_in *area, const SVCXPRT *xprt);
// The transaction id of the current request.
u_int svc_getxid(const SVCXPRT *xprt);
// Answers a request after its dispatch has returned (a reply that waits for
// another party): sends a success reply with these results to `caller`
// under its transaction id `xid`, from the address `local` kept from
// svc_getlocal (null: the one the routing picks). UDP transports only (0
// for TCP); safe from any thread.
bool_t svc_sendreply_to(SVCXPRT *xprt, const sockaddr_in *caller, const sockaddr_in *local, u_int xid,
                        xdrproc_t proc, void *resultp);

// Limits of the TCP service connections, for every listener of the process.
// A connection past max_per_peer (connections from one address) or
// max_connections (of one listener) closes the one of the same peer (or
// any) that has been quiet longest; a connection quiet for idle_seconds is
// closed; a connection stops reading requests while more than
// max_unsent_bytes of its replies wait to be sent. A field 0 keeps the default.
struct svc_limits {
    u_int max_connections;  // default 256
    u_int max_per_peer;     // default 32
    u_int idle_seconds;     // default 30
    u_int max_unsent_bytes; // default 16 KiB
};
void svc_setlimits(const svc_limits *limits);
void svc_getlimits(svc_limits *limits);

// A descriptor watched by the loop of the calling thread (loop 0 of
// svc_run_ex): `ready` runs on that loop whenever fd is readable. The fd
// stays the caller's. 0 on failure.
using svc_input_t = void (*)(int fd, void *cookie);
bool_t svc_add_input(int fd, svc_input_t ready, void *cookie);
// Stops watching fd. Not while a service loop runs on another thread.
void svc_remove_input(int fd);

inline constexpr int SVC_RUN_SINGLE = 1;   // every transport on the calling thread
inline constexpr int SVC_RUN_THREADED = 2; // each transport made before the call on its own thread
// Serves requests until svc_exit. Returns at once when svc_exit came first.
void svc_run_ex(int mode);
// Ends the service loop; safe from any thread and from a signal handler.
void svc_exit();

// ---------------------------------------------------------- port mapper client

// The port of (prog, vers, protocol) at the port mapper of *address (its port
// is ignored), 0 when none or on failure.
u_short pmap_getport(const sockaddr_in *address, u_int prog, u_int vers, u_int protocol);
// SET and UNSET at the port mapper of this machine.
bool_t pmap_set(u_int prog, u_int vers, int protocol, u_short port);
bool_t pmap_unset(u_int prog, u_int vers);
// The file that shows the port mapper serves: $XDG_RUNTIME_DIR/zephrane/pmapstarted,
// else (and for root unless that folder is root's own) /run/zephrane/pmapstarted.
// 0 when it does not fit in size bytes.
bool_t pmap_startedpath(char *buffer, size_t size);
// Waits until that file exists, at most `milliseconds`; 1 when it does.
bool_t pmap_waitstarted(u_int milliseconds);

} // namespace kvrpc
