/* The anchor beside commandtable_bench's simple commands: the same program
 * messages through scpi-parser (j123b567/scpi-parser), which the tree does not
 * carry. tools/perf_ratios.py builds this driver against the library and
 * headers under $TAVIK_SCPI_PARSER_DIR (include/scpi/..., lib/libscpi.a) and
 * prints processor nanoseconds per command of each message as JSON.
 *
 * The commands are registered the way the library's examples do: the IEEE
 * 488.2 common commands, then the required SCPI commands, with the library's
 * own handlers. Each message arrives as one complete line, as a socket read
 * hands it over; replies go to an output buffer that is emptied per message. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "scpi/scpi.h"

static const scpi_command_t kCommands[] = {
    {"*CLS", SCPI_CoreCls, 0},
    {"*ESE", SCPI_CoreEse, 0},
    {"*ESE?", SCPI_CoreEseQ, 0},
    {"*ESR?", SCPI_CoreEsrQ, 0},
    {"*IDN?", SCPI_CoreIdnQ, 0},
    {"*OPC", SCPI_CoreOpc, 0},
    {"*OPC?", SCPI_CoreOpcQ, 0},
    {"*RST", SCPI_CoreRst, 0},
    {"*SRE", SCPI_CoreSre, 0},
    {"*SRE?", SCPI_CoreSreQ, 0},
    {"*STB?", SCPI_CoreStbQ, 0},
    {"*TST?", SCPI_CoreTstQ, 0},
    {"*WAI", SCPI_CoreWai, 0},
    {"SYSTem:ERRor[:NEXT]?", SCPI_SystemErrorNextQ, 0},
    {"SYSTem:ERRor:COUNt?", SCPI_SystemErrorCountQ, 0},
    {"SYSTem:VERSion?", SCPI_SystemVersionQ, 0},
    {"STATus:QUEStionable[:EVENt]?", SCPI_StatusQuestionableEventQ, 0},
    {"STATus:QUEStionable:ENABle", SCPI_StatusQuestionableEnable, 0},
    {"STATus:QUEStionable:ENABle?", SCPI_StatusQuestionableEnableQ, 0},
    {"STATus:PRESet", SCPI_StatusPreset, 0},
    SCPI_CMD_LIST_END
};

static char output[4096];
static size_t output_used;

static size_t Write(scpi_t* context, const char* data, size_t len) {
    (void)context;
    if (len > sizeof output - output_used) len = sizeof output - output_used;
    memcpy(output + output_used, data, len);
    output_used += len;
    return len;
}

static scpi_interface_t kInterface = {NULL, Write, NULL, NULL, NULL};

static double ThreadSeconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

enum { kMessagesPerRun = 100 };

/* Processor nanoseconds per command of one message: the mean over runs of
 * 100 messages for about a quarter of a second, as Google Benchmark reports
 * commandtable_bench's. */
static double NanosecondsPerCommand(const char* message) {
    static char input[1024];
    static scpi_error_t errors[16];
    scpi_t context;
    SCPI_Init(&context, kCommands, &kInterface, NULL, "MANUFACTURER", "MODEL", "0", "1.0", input, sizeof input,
              errors, 16);
    const int length = (int)strlen(message);
    int commands = 1;
    for (const char* c = message; *c; ++c) commands += *c == ';';
    long runs = 0;
    const double began = ThreadSeconds();
    double spent = 0;
    while (spent < 0.25) {
        for (int i = 0; i < kMessagesPerRun; ++i) {
            output_used = 0;
            SCPI_Input(&context, message, length);
        }
        ++runs;
        spent = ThreadSeconds() - began;
    }
    return 1e9 * spent / ((double)runs * kMessagesPerRun * commands);
}

/* With a case name as argument, only that case (for a profiler). */
int main(int argc, char** argv) {
    static const struct {
        const char* name;
        const char* message;
    } kCases[] = {
        {"ESE_set", "*ESE 1\n"},
        {"ESE_query", "*ESE?\n"},
        {"status_message", "*ESE 32;*ESE?;:STAT:QUES:ENAB 5;:SYST:ERR?\n"},
    };
    /* The replies of the status message, so that a run that answers wrongly
     * is seen rather than timed. */
    output_used = 0;
    if (argc <= 1) NanosecondsPerCommand("*ESE 32;*ESE?;:STAT:QUES:ENAB 5;:SYST:ERR?\n");
    if (argc <= 1 && (output_used < 2 || strncmp(output, "32;0,\"No error\"", output_used - 2) != 0)) {
        fprintf(stderr, "unexpected reply: %.*s\n", (int)output_used, output);
        return 1;
    }
    printf("{");
    int printed = 0;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        if (argc > 1 && strcmp(argv[1], kCases[i].name) != 0) continue;
        printf("%s\"%s\": %.2f", printed++ ? ", " : "", kCases[i].name, NanosecondsPerCommand(kCases[i].message));
    }
    printf("}\n");
    return 0;
}
