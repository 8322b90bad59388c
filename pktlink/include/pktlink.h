/* pktlink.h - the capture driver interface of the Zephrane tools.
 *
 * pktlink connects a program to the capture service snifferd (the "driver"),
 * lists the network adapters, binds one, and delivers every frame of the bound
 * adapter to the program's callback on a reader thread of the library. The
 * caller's order is: NmConnectDriver; NmGetAdapter; NmBindAdapter;
 * (NmSetFilter); NmUnbindAdapter; NmDisconnectDriver.
 *
 * One connection per process: NmConnectDriver returns 1, and every other
 * function takes that value as its first argument and ignores it. Functions
 * return 1 for success and 0 for failure and leave the reason as the calling
 * thread's last-error value, read with NmGetLastError(): one of the PKTERR_
 * codes below (bit 29 set), or the system's errno value of a failure that the
 * service or the system reported. None of them shows a message.
 */
#ifndef PKTLINK_H
#define PKTLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PKTLINK_API __attribute__((visibility("default")))

/* The driver name the monitor connects to. */
#define PKTLINK_DRIVER_NAME "Sniffer"

/* Frame callbacks, called on the reader thread, one frame at a time in ring
 * order. data is valid only during the call. The result is ignored. */
typedef int (*FrameCallback)(uint32_t sequence, uint32_t timestamp, const uint8_t *data, uint32_t length);
typedef int (*FrameCallbackEx)(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                               uint32_t length);

/* NmGetAdapter modes; the name and description buffers hold 64 bytes each. */
enum { ADAPTER_FIRST = 1, ADAPTER_NEXT = 2, ADAPTER_CLOSE = 3 };
#define PKTLINK_NAME_SIZE 64

/* NmSetFilter kinds: value points at 6 bytes (hardware address) or 4 bytes
 * (IPv4 address in network order). An all-zero address removes the item. A
 * frame passes when its source or destination matches any item set; with no
 * item set every frame passes. */
enum { FILTER_MAC_A = 1, FILTER_MAC_B = 2, FILTER_IP_A = 3, FILTER_IP_B = 4 };

/* The library's error codes. */
enum {
    PKTERR_NAME_TOO_LONG = 0x20001001,         /* connect: driver name longer than 32 characters */
    PKTERR_OPEN_FAILED = 0x20001002,           /* connect: the service's socket cannot be opened */
    PKTERR_THREAD_FAILED = 0x20001003,         /* bind: the reader thread cannot be created */
    PKTERR_ADAPTER_NAME_TOO_LONG = 0x20001004, /* bind: adapter name of 32 characters or more */
    PKTERR_SERVICE_FAILED = 0x20001005,        /* connect: the service cannot be started, or already runs */
    PKTERR_ALREADY_CONNECTED = 0x20001006,     /* connect while connected */
    PKTERR_NOT_CONNECTED = 0x20001007,         /* disconnect, bind, set filter while not connected */
    PKTERR_NOT_BOUND = 0x20001009,             /* unbind while not bound */
    PKTERR_BAD_FILTER_KIND = 0x2000100A        /* returned (not set) by NmSetFilter for a kind not 1 to 4 */
};

/* Connects to the driver driverName (at most 32 characters; the monitor uses
 * PKTLINK_DRIVER_NAME): starts the service snifferd, found in the directory of
 * the running program or else on PATH, and opens its socket. Frames go to
 * callback when it is set, else to callbackEx with context as its first
 * argument. 1 connected (the handle), 0 failed. */
PKTLINK_API int NmConnectDriver(const char *driverName, FrameCallback callback, FrameCallbackEx callbackEx,
                                void *context);

/* Unbinds a bound adapter, closes the connection and stops the service. */
PKTLINK_API void NmDisconnectDriver(int handle);

/* Lists the adapters (kernel interfaces with Ethernet framing, then the replay
 * adapters of the registry) of the platform of the last connect attempt:
 * ADAPTER_FIRST starts the list and returns the first, ADAPTER_NEXT the next,
 * ADAPTER_CLOSE ends the list. 1 an adapter was returned (or the list closed),
 * 0 no more. */
PKTLINK_API int NmGetAdapter(int handle, int mode, char *name, char *description);

/* Binds an adapter (a name of at most 31 characters) and starts delivering
 * its frames on the reader thread. 1 bound, 0 failed. */
PKTLINK_API int NmBindAdapter(int handle, const char *adapterName);

/* Stops the reader thread (waiting at most 5000 ms for the callback in
 * progress) and unbinds the adapter. */
PKTLINK_API void NmUnbindAdapter(int handle);

/* Sets one item of the service's address filter. 1 set, 0 failed, or
 * PKTERR_BAD_FILTER_KIND for a kind other than 1 to 4. */
PKTLINK_API int NmSetFilter(int handle, int kind, const void *value);

/* Sets a classic BPF program (count instructions of 8 bytes: a 16-bit code,
 * two 8-bit jump offsets, a 32-bit constant, as libpcap's pcap_compile makes
 * them for Ethernet) that frames must pass besides the address filter; the
 * service runs it in the kernel where it can, so frames it rejects never reach
 * the client. count 0 removes it. 1 set, 0 failed (a program the service
 * finds invalid, or longer than 4000 instructions: EINVAL). */
PKTLINK_API int NmSetFilterProgram(int handle, const void *instructions, uint32_t count);

/* The calling thread's last-error value. */
PKTLINK_API uint32_t NmGetLastError(void);

/* A short English text for a last-error value, for the caller's messages. */
PKTLINK_API const char *NmErrorText(uint32_t code);

/* The service's counters for the current (or last) bind. */
typedef struct PktStatistics {
    uint64_t received;       /* frames the adapter handed over */
    uint64_t filtered;       /* frames the address filter did not pass */
    uint64_t delivered;      /* frames written into the shared ring */
    uint64_t dropped;        /* frames lost because the ring was full */
    uint64_t kernelDropped;  /* frames the kernel lost before the service read them */
    uint32_t filterItems;    /* bits 10, 20, 40, 80 hex: the filter items set */
    uint32_t filterRequests; /* filter requests the service took on this connection */
} PktStatistics;

/* Reads the service's counters. 1 read, 0 failed. */
PKTLINK_API int NmGetStatistics(int handle, PktStatistics *statistics);

/* States of the bound adapter's capture, from NmGetCaptureState. */
enum {
    CAPTURE_NOT_BOUND = 0, /* no adapter is bound */
    CAPTURE_RUNNING = 1,   /* the reader thread delivers frames */
    CAPTURE_ENDED = 2      /* the reader thread ended by itself: nothing more will come */
};

/* The state of the bound adapter's capture, for the caller to poll (a
 * timer, or its wait for the end of a capture); it sends no request. When
 * the capture service ends (killed, or crashed) the reader thread delivers
 * what the ring holds and ends, and the state becomes CAPTURE_ENDED with
 * *reason (when reason is not null) and the last-error value set to
 * ECONNRESET; a ring the service damaged ends it with EBADMSG. The caller
 * then unbinds and disconnects as usual; a new connect starts a new service.
 * Call it from the thread that binds, not from the frame callback. */
PKTLINK_API int NmGetCaptureState(int handle, uint32_t *reason);

#ifdef __cplusplus
}
#endif

#endif /* PKTLINK_H */
