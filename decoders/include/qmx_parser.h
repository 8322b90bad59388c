/*
 * qmx_parser.h - the decoder plug-in interface of the Zephrane network monitor.
 *
 * Every decoder plug-in and the monitor are built against this header alone.
 * A plug-in is a shared library that exports one registration entry with C
 * linkage, "QMXParseRegister" (the host also looks for the decorated name
 * "_QMXParseRegister@4" first). Through it the plug-in declares one or more
 * decoders; the host reaches each decoder's summary and details entries only
 * through the pointers of its ParserRegistration.
 *
 * Layout: the three records below are shared in memory between separately
 * built modules and are binding byte for byte. Integers are 32-bit in the
 * host's byte order. On a 64-bit build the two entry pointers of
 * ParserRegistration are 8 bytes wide and naturally aligned: parseSummary
 * sits at offset 136 and parseDetails at 144 (4 bytes of padding follow
 * maxDetailLines at 128), and the record is 152 bytes. On a 32-bit build
 * they sit at 132 and 136 and the record is 140 bytes. Every other field has
 * the same offset on both. SummaryResult (324 bytes) and DetailLine (264
 * bytes) hold no pointers and are the same everywhere.
 *
 * Threads: the host serialises all calls into the plug-ins (one frame's chain
 * at a time), so plug-ins keep their small static state without locks.
 */
#ifndef ZEPHRANE_QMX_PARSER_H
#define ZEPHRANE_QMX_PARSER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status values of the three entry points. */
enum {
    PARSE_OK = 0,          /* summary, details: done, record or lines filled */
    PARSE_MORE = 2,        /* registration: filled, another follows */
    PARSE_LAST = 3,        /* registration: filled, this was the last */
    PARSE_REJECTED = 4,    /* registration: nothing more; summary: not this
                              protocol; details: nothing to decode */
    PARSE_NOT_VARIANT = 5, /* summary, details: a sibling variant or version */
    PARSE_NEED_LINES = 6   /* details: capacity too small, *count = need */
};
typedef int32_t ParseStatus;

/* Layer levels used by the shipped decoders; 2 and 7 are free. */
enum {
    QMX_LEVEL_MIN = 1,
    QMX_LEVEL_LINK = 1,
    QMX_LEVEL_NETWORK = 3,
    QMX_LEVEL_TRANSPORT = 4,
    QMX_LEVEL_APPLICATION = 5,
    QMX_LEVEL_PROGRAM = 6,
    QMX_LEVEL_MAX = 7
};

enum {
    QMX_NAME_SIZE = 64,       /* ParserRegistration.name */
    QMX_KEY_SIZE = 16,        /* every key and key space field */
    QMX_TEXT_SIZE = 256,      /* summary and detail line texts */
    QMX_DETAIL_CAPACITY = 200 /* lines the host offers to a details call */
};

/* Key space texts, as both producer and follower of a key spell them. */
#define QMX_KEYSPACE_ETHERNET "Ethernet"
#define QMX_KEYSPACE_IP_PROTOCOL "IP Protocol"
#define QMX_KEYSPACE_TCP_PORT "TCP Port"
#define QMX_KEYSPACE_UDP_PORT "UDP Port"
#define QMX_KEYSPACE_PROGRAM "Program Number"
#define QMX_KEYSPACE_PORT_NUMBER "Port Number"

/* The registration entry's names, decorated first. */
#define QMX_REGISTER_DECORATED "_QMXParseRegister@4"
#define QMX_REGISTER_PLAIN "QMXParseRegister"

typedef struct SummaryResult {
    int32_t offset;                      /* this layer's first byte */
    int32_t headerLength;                /* bytes this layer takes */
    uint8_t nextKey[QMX_KEY_SIZE];       /* selector of the next layer */
    int32_t nextKeyLength;               /* 0 ends the chain */
    uint8_t nextAltKey[QMX_KEY_SIZE];    /* second selector */
    int32_t nextAltKeyLength;
    char nextKeySpace[QMX_KEY_SIZE];     /* not NUL-terminated when full */
    int32_t nextKeySpaceLength;
    char summary[QMX_TEXT_SIZE];         /* NUL-terminated */
} SummaryResult;

typedef struct DetailLine {
    int32_t offset; /* from the frame's first byte */
    int32_t length; /* frame bytes the line describes */
    char text[QMX_TEXT_SIZE];
} DetailLine;

typedef ParseStatus (*QmxParseSummaryFn)(const uint8_t *frame, int32_t frameLength,
                                         int32_t offset, SummaryResult *result);
typedef ParseStatus (*QmxParseDetailsFn)(const uint8_t *frame, int32_t frameLength,
                                         int32_t offset, DetailLine **lines,
                                         int32_t *count);

typedef struct ParserRegistration {
    char name[QMX_NAME_SIZE];        /* "TCP - Transmission Control Protocol" */
    uint32_t level;                  /* 1 to 7 */
    uint8_t key[QMX_KEY_SIZE];
    uint32_t keyLength;              /* 0 makes the decoder keyless */
    uint8_t altKey[QMX_KEY_SIZE];
    uint32_t altKeyLength;
    char keySpace[QMX_KEY_SIZE];     /* not NUL-terminated when full */
    uint32_t keySpaceLength;
    uint32_t maxDetailLines;         /* most lines one details call fills */
    QmxParseSummaryFn parseSummary;
    QmxParseDetailsFn parseDetails;
} ParserRegistration;

typedef ParseStatus (*QmxParseRegisterFn)(ParserRegistration *reg);

#ifdef __cplusplus
} /* extern "C" */

static_assert(offsetof(ParserRegistration, name) == 0);
static_assert(offsetof(ParserRegistration, level) == 64);
static_assert(offsetof(ParserRegistration, key) == 68);
static_assert(offsetof(ParserRegistration, keyLength) == 84);
static_assert(offsetof(ParserRegistration, altKey) == 88);
static_assert(offsetof(ParserRegistration, altKeyLength) == 104);
static_assert(offsetof(ParserRegistration, keySpace) == 108);
static_assert(offsetof(ParserRegistration, keySpaceLength) == 124);
static_assert(offsetof(ParserRegistration, maxDetailLines) == 128);
static_assert(sizeof(void *) == 8 ? offsetof(ParserRegistration, parseSummary) == 136
                                  : offsetof(ParserRegistration, parseSummary) == 132);
static_assert(sizeof(void *) == 8 ? offsetof(ParserRegistration, parseDetails) == 144
                                  : offsetof(ParserRegistration, parseDetails) == 136);
static_assert(sizeof(ParserRegistration) == (sizeof(void *) == 8 ? 152 : 140));

static_assert(offsetof(SummaryResult, offset) == 0);
static_assert(offsetof(SummaryResult, headerLength) == 4);
static_assert(offsetof(SummaryResult, nextKey) == 8);
static_assert(offsetof(SummaryResult, nextKeyLength) == 24);
static_assert(offsetof(SummaryResult, nextAltKey) == 28);
static_assert(offsetof(SummaryResult, nextAltKeyLength) == 44);
static_assert(offsetof(SummaryResult, nextKeySpace) == 48);
static_assert(offsetof(SummaryResult, nextKeySpaceLength) == 64);
static_assert(offsetof(SummaryResult, summary) == 68);
static_assert(sizeof(SummaryResult) == 324);

static_assert(offsetof(DetailLine, offset) == 0);
static_assert(offsetof(DetailLine, length) == 4);
static_assert(offsetof(DetailLine, text) == 8);
static_assert(sizeof(DetailLine) == 264);
#endif

#endif /* ZEPHRANE_QMX_PARSER_H */
