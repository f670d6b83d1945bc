/* The minimal converter: the least work that any converter of HTML into RTF
 * must do, as the yardstick of the benchmark. It reads the input in big
 * blocks, finds every "<" and "&", escapes "\", "{" and "}" in the text,
 * folds CR LF into one newline on reading and writes every newline as CR LF.
 * A tag is skipped up to its ">", an entity reference up to the end of its
 * name (and its ";") and written as "?". The output is no RTF document; every
 * input byte is looked at, and memory stays at the two blocks whatever the
 * size of the input.
 *
 *   topicc_bench_minimal [-v] [-b BYTES] IN OUT
 *
 *   (default)  the stops of the text are found with a byte table, the end of
 *              a tag with memchr, and a run of text goes out with one memcpy
 *   -v         the stops are found with 64-byte masks (SSE2 where the
 *              compiler offers it, else eight bytes at a time in a word)
 *   -b BYTES   the size of the read block (default 65536), for checking that
 *              a token cut by a block border comes out as a whole one does
 */
#define _POSIX_C_SOURCE 200809L /* open, read, write and O_CLOEXEC */
#include <errno.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if defined(__SSE2__) && !defined(MINIMAL_PORTABLE)
#include <emmintrin.h>
#define MINIMAL_SSE2 1
#endif

enum {
    BLOCK = 64 * 1024, /* read and write block */
    PIECE = 64,        /* bytes per mask of the vector search */
};

/* The bytes that end a run of text. */
static const char textStops[] = {'<', '&', '\\', '{', '}', '\r', '\n'};
enum { TEXT_STOPS = sizeof textStops };

/* Byte classes, filled from textStops and the name characters at start. */
static bool isTextStop[256];
static bool isNameChar[256]; /* may stand in an entity name */

static void makeClasses(void) {
    for (int i = 0; i < TEXT_STOPS; ++i) isTextStop[(unsigned char)textStops[i]] = true;
    for (int c = 'a'; c <= 'z'; ++c) isNameChar[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) isNameChar[c] = true;
    for (int c = '0'; c <= '9'; ++c) isNameChar[c] = true;
    isNameChar['#'] = true;
}

enum State {
    IN_TEXT,   /* character data */
    IN_TAG,    /* behind "<", up to ">" */
    IN_ENTITY, /* behind "&", in the name */
};

/* The converter's state between blocks, and its output block. */
static struct {
    enum State state;
    bool carriageReturn; /* the last block ended in the text with CR */
    int fd;
    bool failed;
    size_t n;
    unsigned char buf[BLOCK + PIECE]; /* room behind the block for putPiece */
} cv;

static void flush(void) {
    const unsigned char* p = cv.buf;
    while (cv.n > 0) {
        ssize_t k = write(cv.fd, p, cv.n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            cv.failed = true;
            cv.n = 0;
            return;
        }
        p += k;
        cv.n -= (size_t)k;
    }
}

static inline void put(const unsigned char* p, size_t k) {
    while (k > BLOCK - cv.n) {
        size_t room = BLOCK - cv.n;
        memcpy(cv.buf + cv.n, p, room);
        cv.n += room;
        p += room;
        k -= room;
        flush();
    }
    memcpy(cv.buf + cv.n, p, k);
    cv.n += k;
}

/* A run inside one piece of the vector search, at most PIECE bytes: copied
 * as one fixed-size block, of which only k bytes count. The input and the
 * output block have room for the bytes copied beyond. */
static inline void putPiece(const unsigned char* p, size_t k) {
    if (BLOCK - cv.n < PIECE) flush();
    memcpy(cv.buf + cv.n, p, PIECE);
    cv.n += k;
}

static inline void put1(unsigned char a) {
    if (cv.n == BLOCK) flush();
    cv.buf[cv.n++] = a;
}

static inline void put2(unsigned char a, unsigned char b) {
    if (BLOCK - cv.n < 2) flush();
    cv.buf[cv.n++] = a;
    cv.buf[cv.n++] = b;
}

/* Handles the stop byte at p (in the text); returns the position behind it. */
static inline const unsigned char* textStop(const unsigned char* p, const unsigned char* end) {
    unsigned char c = *p++;
    switch (c) {
        case '<':
            cv.state = IN_TAG;
            break;
        case '&':
            cv.state = IN_ENTITY;
            put1('?');
            break;
        case '\n':
            put2('\r', '\n');
            break;
        case '\r':
            if (p == end) {
                cv.carriageReturn = true; /* the next block tells whether a newline follows */
            } else if (*p == '\n') {
                ++p;
                put2('\r', '\n');
            } else {
                put1('\r');
            }
            break;
        default: /* "\", "{", "}" */
            put2('\\', c);
            break;
    }
    return p;
}

/* A carriage return at the end of the last block: folded with a newline at
 * the start of this one. */
static inline const unsigned char* pendingCarriageReturn(const unsigned char* p, const unsigned char* end) {
    if (!cv.carriageReturn) return p;
    cv.carriageReturn = false;
    if (p < end && *p == '\n') {
        put2('\r', '\n');
        return p + 1;
    }
    put1('\r');
    return p;
}

static inline const unsigned char* entityName(const unsigned char* p, const unsigned char* end) {
    while (p < end && isNameChar[*p]) ++p;
    if (p < end) {
        if (*p == ';') ++p;
        cv.state = IN_TEXT;
    }
    return p;
}

/* One block with the byte table and memchr. */
static void convertScalar(const unsigned char* p, const unsigned char* end) {
    p = pendingCarriageReturn(p, end);
    while (p < end) {
        switch (cv.state) {
            case IN_TEXT: {
                const unsigned char* q = p;
                while (q < end && !isTextStop[*q]) ++q;
                put(p, (size_t)(q - p));
                p = q < end ? textStop(q, end) : q;
                break;
            }
            case IN_TAG: {
                const unsigned char* gt = memchr(p, '>', (size_t)(end - p));
                if (gt == NULL) return;
                p = gt + 1;
                cv.state = IN_TEXT;
                break;
            }
            case IN_ENTITY:
                p = entityName(p, end);
                break;
        }
    }
}

/* The masks of one piece: bit i stands for byte i. */
struct Masks {
    uint64_t text; /* stops of the text */
    uint64_t tag;  /* ">" */
};

#if defined(MINIMAL_SSE2)
static inline uint64_t equalBits(__m128i v, unsigned char c) {
    return (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8((char)c)));
}

/* The seven stops of textStops, spelt out so that each is a constant. */
_Static_assert(TEXT_STOPS == 7, "the SSE2 search compares with seven stops");
static inline struct Masks masks(const unsigned char* piece) {
    struct Masks m = {0, 0};
    for (int i = 0; i < 4; ++i) {
        __m128i v = _mm_loadu_si128((const __m128i*)(piece + 16 * i));
        __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))));
        any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
        any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        m.text |= (uint64_t)(uint32_t)_mm_movemask_epi8(any) << (16 * i);
        m.tag |= equalBits(v, '>') << (16 * i);
    }
    return m;
}
#else
/* Eight bytes at a time: the high bit of every byte of the word that equals c. */
static inline uint64_t equalBytes(uint64_t word, unsigned char c) {
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    uint64_t x = word ^ (0x0101010101010101ULL * c);
    return ~(((x & low7) + low7) | x | low7);
}

/* The high bits of the eight bytes gathered into eight bits, byte 0 lowest. */
static inline uint64_t gather(uint64_t high) { return ((high >> 7) * 0x0102040810204080ULL) >> 56; }

static inline struct Masks masks(const unsigned char* piece) {
    struct Masks m = {0, 0};
    for (int i = 0; i < 8; ++i) {
        uint64_t w = 0;
        for (int b = 0; b < 8; ++b) w |= (uint64_t)piece[8 * i + b] << (8 * b);
        uint64_t any = 0;
        for (int s = 0; s < TEXT_STOPS; ++s) any |= equalBytes(w, (unsigned char)textStops[s]);
        m.text |= gather(any) << (8 * i);
        m.tag |= gather(equalBytes(w, '>')) << (8 * i);
    }
    return m;
}
#endif

/* One block with 64-byte masks, piece by piece from the block's start. A
 * last piece shorter than 64 bytes is searched in a copy padded with bytes
 * that stop nothing. */
static void convertVector(const unsigned char* first, const unsigned char* end) {
    const unsigned char* p = pendingCarriageReturn(first, end);
    unsigned char padded[PIECE];
    while (p < end) {
        const unsigned char* base = first + ((size_t)(p - first) & ~(size_t)(PIECE - 1));
        const unsigned char* pieceEnd = end - base > PIECE ? base + PIECE : end;
        struct Masks m;
        if (pieceEnd - base == PIECE) {
            m = masks(base);
        } else {
            memset(padded, 'x', PIECE);
            memcpy(padded, base, (size_t)(pieceEnd - base));
            m = masks(padded);
        }
        /* p stays inside the piece; a stop may take it beyond (a CR LF at
         * the piece's end, an entity name), and the next piece is then the
         * one that holds p. */
        while (p < pieceEnd) {
            const uint64_t fromHere = ~0ULL << (p - base);
            if (cv.state == IN_TEXT) {
                uint64_t stops = m.text & fromHere;
                if (stops == 0) {
                    putPiece(p, (size_t)(pieceEnd - p));
                    p = pieceEnd;
                    break;
                }
                const unsigned char* q = base + __builtin_ctzll(stops);
                putPiece(p, (size_t)(q - p));
                p = textStop(q, end);
            } else if (cv.state == IN_TAG) {
                uint64_t gt = m.tag & fromHere;
                if (gt == 0) {
                    p = pieceEnd;
                    break;
                }
                p = base + __builtin_ctzll(gt) + 1;
                cv.state = IN_TEXT;
            } else {
                p = entityName(p, end);
            }
        }
    }
}

static int usage(const char* program) {
    fprintf(stderr, "usage: %s [-v] [-b BYTES] IN OUT\n", program);
    return 2;
}

int main(int argc, char** argv) {
    bool vector = false;
    size_t block = BLOCK;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (strcmp(argv[arg], "-v") == 0) {
            vector = true;
        } else if (strcmp(argv[arg], "-b") == 0 && arg + 1 < argc) {
            long n = strtol(argv[++arg], NULL, 10);
            if (n <= 0 || n > BLOCK) return usage(argv[0]);
            block = (size_t)n;
        } else {
            return usage(argv[0]);
        }
    }
    if (argc - arg != 2) return usage(argv[0]);
    makeClasses();

    int in = open(argv[arg], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        perror(argv[arg]);
        return 1;
    }
    cv.fd = open(argv[arg + 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (cv.fd < 0) {
        perror(argv[arg + 1]);
        return 1;
    }

    static unsigned char buf[BLOCK + PIECE]; /* room behind the block for putPiece */
    for (;;) {
        ssize_t k = read(in, buf, block);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            perror(argv[arg]);
            return 1;
        }
        if (k == 0) break;
        if (vector) {
            convertVector(buf, buf + k);
        } else {
            convertScalar(buf, buf + k);
        }
    }
    if (cv.carriageReturn) put1('\r');
    flush();
    if (cv.failed || close(cv.fd) != 0) {
        perror(argv[arg + 1]);
        return 1;
    }
    close(in);
    return 0;
}
