/* A camera program without Qt or C++: loads the SDK and Gainmira by hand, shows both windows and
   holds the simulated camera at its level. The controller is reached through its exported
   symbols, as a C caller of a C++ library does.

   chost <library folder> run <frames>     windows, closed loop, checks; exit 0 when all hold
   chost <library folder> show <seconds>   windows and the loop kept running, for a screenshot
   chost <library folder> nodisplay        no display and no platform: the create calls refuse
   chost <library folder> deaddisplay      DISPLAY names an X server that is not running: the
                                           create calls refuse and the host lives on
   chost <library folder> props <id> <seconds>   the properties window alone over the camera of
                                           that id (say "arv:Fake_1"), for a screenshot */

#include "vuvo/camerarecord.h"
#include "hostcheck.h"

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Passed where the mangled name of RunProcessing has a pointer to _PIXELBGR24_, so size and byte
   order have to match that type. */
typedef struct { uint8_t blue, green, red; } Pixel;

/* The SDK */
static int32_t (*sdkOpen)(const char *, CameraRecord *);
static int32_t (*sdkClose)(uint64_t);
static int32_t (*sdkNodeByName)(uint64_t, uint64_t, const char *, uint64_t *);
static int32_t (*sdkFloatMin)(uint64_t, uint64_t, double *);
static int32_t (*sdkFloatMax)(uint64_t, uint64_t, double *);
static int32_t (*sdkFloatWrite)(uint64_t, uint64_t, double, uint8_t);
static int32_t (*simFrame)(uint64_t, int, uint32_t, uint32_t, uint32_t, unsigned char *);
static int32_t (*simBrightness)(uint64_t, double);

/* Gainmira's plain interface */
typedef void (*UpdateFn)(const char *, int, const char *, double, int64_t, void *);
typedef uint8_t (*FilterFn)(const char *, int, void *);
typedef void (*AeFn)(void *);
/* dlsym returns a bare address, so the compiler cannot compare these types with gainmira.h: a
   changed parameter there must be changed here by hand. Including that header would clash, as it
   declares the same names as functions. */
static uint8_t (*createProperties)(void *, CameraRecord *, int, int);
static uint8_t (*createPropertiesEx)(void *, CameraRecord *, int, int, UpdateFn, void *, FilterFn, void *);
static void (*deleteProperties)(void);
static uint8_t (*createAGE)(void *, void *);
static void (*deleteAGE)(void);
static void (*registerExposure)(AeFn, void *);
static void (*registerGain)(AeFn, void *);
static void (*adjustValues)(void);
static void (*roi)(int, int *, int *, int *, int *);
static void (*processEvents)(void);

/* The controller's members: the object comes first, as the C++ ABI passes it. */
static void (*ageConstruct)(void *);
static void (*ageDestroy)(void *);
/* Each j at the end of the mangled name is one unsigned int here. */
static uint8_t (*ageRun)(void *, Pixel *, unsigned char *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t, uint32_t);
static float (*ageGain)(const void *);
static float (*ageExposure)(const void *);
/* The setters are grouped by argument type, because a float passed through a double pointer would
   arrive as different bits. The mangled names do not tell the return types, and the results are
   not used here. */
static uint8_t (*ageFloat[8])(void *, float);
static uint8_t (*ageDouble[3])(void *, double);
static uint8_t (*ageInt[3])(void *, int);
static void (*ageBool)(void *, uint8_t);

static int nodesAsked = 0;
/* Counts through the context pointer, which also shows that the context comes back intact. The
   answer 1 hides nothing, so nodes below the categories are asked about too. */
static uint8_t countNodes(const char *name, int type, void *context)
{
    (void)name;
    (void)type;
    ++*(int *)context;
    return 1;
}

static int manualCalls = 0;
/* Serves both gain and exposure, so manualCalls is the sum of the two. */
static void manual(void *context) { ++*(int *)context; }

/* Loads both libraries, resolves the symbols and checks AGEroi before the mode decides the rest.
   Exits with 2 for missing arguments or a library that does not load, 77 for a skipped test,
   otherwise 1 or 0 by the failure count. */
int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const char *mode = argv[2];
    char path[4096];
    snprintf(path, sizeof path, "%s/liboptrix_vuvo.so", argv[1]);
    void *sdk = dlopen(path, RTLD_NOW);
    /* From here on path keeps Gainmira's file name; the last check of the run mode opens it again. */
    snprintf(path, sizeof path, "%s/libGainmira.so", argv[1]);
    void *gm = dlopen(path, RTLD_NOW);
    if (!sdk || !gm) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    *(void **)&sdkOpen = need(sdk, "vuvoOpen");
    *(void **)&sdkClose = need(sdk, "vuvoClose");
    *(void **)&sdkNodeByName = need(sdk, "vuvoNodeByName");
    *(void **)&sdkFloatMin = need(sdk, "vuvoFloatMin");
    *(void **)&sdkFloatMax = need(sdk, "vuvoFloatMax");
    *(void **)&sdkFloatWrite = need(sdk, "vuvoFloatWrite");
    *(void **)&simFrame = need(sdk, "vuvoSimFrame");
    *(void **)&simBrightness = need(sdk, "vuvoSimSetBrightness");
    *(void **)&createProperties = need(gm, "createProperties");
    *(void **)&createPropertiesEx = need(gm, "createPropertiesEx");
    *(void **)&deleteProperties = need(gm, "deleteProperties");
    *(void **)&createAGE = need(gm, "createAGE");
    *(void **)&deleteAGE = need(gm, "deleteAGE");
    *(void **)&registerExposure = need(gm, "RegisterCameraAEExposure");
    *(void **)&registerGain = need(gm, "RegisterCameraCameraAEGain");
    *(void **)&adjustValues = need(gm, "AGEadjustValues");
    *(void **)&roi = need(gm, "AGEroi");
    *(void **)&processEvents = need(gm, "processEvents");
    *(void **)&ageConstruct = need(gm, "_ZN16AutoGainExposureC1Ev");
    *(void **)&ageDestroy = need(gm, "_ZN16AutoGainExposureD1Ev");
    *(void **)&ageRun = need(gm, "_ZN16AutoGainExposure13RunProcessingEP12_PIXELBGR24_Phjjjjjjjjj");
    *(void **)&ageGain = need(gm, "_ZNK16AutoGainExposure14GetCurrentGainEv");
    *(void **)&ageExposure = need(gm, "_ZNK16AutoGainExposure18GetCurrentExposureEv");
    /* The order fixes the indices used later: 0 and 1 are the gain limits, 2 and 3 the exposure
       limits, 4 and 5 the absolute ones, 6 and 7 the current gain and exposure. */
    const char *floats[8] = {"_ZN16AutoGainExposure10SetMaxGainEf", "_ZN16AutoGainExposure10SetMinGainEf",
                             "_ZN16AutoGainExposure14SetMaxExposureEf", "_ZN16AutoGainExposure14SetMinExposureEf",
                             "_ZN16AutoGainExposure17SetMaxAbsExposureEf",
                             "_ZN16AutoGainExposure17SetMinAbsExposureEf",
                             "_ZN16AutoGainExposure14SetCurrentGainEf", "_ZN16AutoGainExposure18SetCurrentExposureEf"};
    /* Stores through a void pointer because ISO C defines no conversion from an object pointer to
       a function pointer. */
    for (int i = 0; i < 8; ++i)
        *(void **)&ageFloat[i] = need(gm, floats[i]);
    *(void **)&ageDouble[0] = need(gm, "_ZN16AutoGainExposure8SetKGainEd");
    *(void **)&ageDouble[1] = need(gm, "_ZN16AutoGainExposure12SetKExposureEd");
    *(void **)&ageDouble[2] = need(gm, "_ZN16AutoGainExposure12SetThresholdEd");
    *(void **)&ageInt[0] = need(gm, "_ZN16AutoGainExposure11SetSetpointEi");
    *(void **)&ageInt[1] = need(gm, "_ZN16AutoGainExposure10SetALCTypeE8EALCType");
    *(void **)&ageInt[2] = need(gm, "_ZN16AutoGainExposure21SetDefaultComputeFuncEi");
    *(void **)&ageBool = need(gm, "_ZN16AutoGainExposure16Set_AutoExposureEb");

    int w = 640, h = 480, top = 0, left = 0;
    roi(4, &w, &h, &top, &left);
    /* A third of 640 x 480 is 213 x 160. The expected cell is 2 smaller each way and starts 2
       further in: 211 x 158 at left 215, top 162. */
    CHECK(w == 211 && h == 158 && top == 162 && left == 215, "AGEroi needs no window");

    const int dead = strcmp(mode, "deaddisplay") == 0;
    if (dead || strcmp(mode, "nodisplay") == 0) {
        const char *what = dead ? "dead display" : "no display";
        char text[128];
        if (dead) {
            /* DISPLAY comes from the caller and must name no running server. */
            const char *display = getenv("DISPLAY");
            char socketPath[256];
            snprintf(socketPath, sizeof socketPath, "/tmp/.X11-unix/X%s",
                     display && display[0] == ':' ? display + 1 : "");
            /* The local socket for ":99" would be /tmp/.X11-unix/X99. If it exists a server may
               answer, and the refusal could not be tested. */
            if (!display || display[0] != ':' || access(socketPath, F_OK) == 0) {
                printf("skip: DISPLAY must name a display without a server\n");
                return 77;
            }
        } else {
            unsetenv("DISPLAY");
        }
        /* With these two gone only DISPLAY counts: the dead display gives the list "xcb;minimal",
           which lands on minimal and is refused, while no display gives an empty list and no
           application object is made. */
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        snprintf(text, sizeof text, "%s: createProperties refuses", what);
        CHECK(createProperties(NULL, NULL, 0, 0) == 0, text);
        static _Alignas(16) unsigned char controller[4096];
        /* createAGE also refuses a null controller, so a constructed one is needed to show that
           the display is the cause. */
        ageConstruct(controller);
        snprintf(text, sizeof text, "%s: createAGE refuses", what);
        CHECK(createAGE(NULL, controller) == 0, text);
        snprintf(text, sizeof text, "%s: createPropertiesEx refuses, asked again", what);
        CHECK(createPropertiesEx(NULL, NULL, 0, 0, NULL, NULL, NULL, NULL) == 0, text);
        /* Without an application or a window these three return at once; the calls only have to
           survive. */
        processEvents();
        deleteProperties();
        deleteAGE();
        if (dead) {
            /* Nothing of the failed attempts stays in the way once a platform answers. */
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            /* QT_QPA_PLATFORM takes precedence over DISPLAY, so Qt now starts offscreen and the
               expected result turns to 1. A null camera is allowed and leaves the window
               unconnected. */
            CHECK(createProperties(NULL, NULL, 0, 0) == 1, "then a platform that answers: createProperties");
            CHECK(createAGE(NULL, controller) == 1, "then a platform that answers: createAGE");
            processEvents();
            deleteProperties();
            deleteAGE();
        }
        ageDestroy(controller);
        /* Reached only if Qt did not end the process during the failed attempts. */
        printf("host alive\n");
        return failures ? 1 : 0;
    }

    CameraRecord camera;
    memset(&camera, 0, sizeof camera);
    if (strcmp(mode, "props") == 0 && argc > 4) {
        CHECK(sdkOpen(argv[3], &camera) == 0, "camera opened");
        CHECK(createProperties(NULL, &camera, 0, 0) == 1, "createProperties");
        const time_t end = time(NULL) + atol(argv[4]);
        /* No Qt main loop runs here, so the window repaints and reacts only through these calls,
           at most about 50 times a second with the 20 ms pause. */
        while (time(NULL) < end) {
            processEvents();
            struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
        deleteProperties();
        sdkClose(camera.handle);
        return failures ? 1 : 0;
    }
    CHECK(sdkOpen("sim:", &camera) == 0, "camera opened");
    simBrightness(camera.handle, 0.008);
    uint64_t gainNode = 0, exposureNode = 0;
    sdkNodeByName(camera.handle, 0, "Gain", &gainNode);
    sdkNodeByName(camera.handle, 0, "ExposureTime", &exposureNode);
    double gMin, gMax, xMin, xMax;
    /* The camera's own limits go to the controller below, so both work in the same range. */
    sdkFloatMin(camera.handle, gainNode, &gMin);
    sdkFloatMax(camera.handle, gainNode, &gMax);
    sdkFloatMin(camera.handle, exposureNode, &xMin);
    sdkFloatMax(camera.handle, exposureNode, &xMax);
    /* The same start values, 1.0 and 5000.0, are given to the controller, so the two agree before
       the first frame. */
    sdkFloatWrite(camera.handle, gainNode, 1.0, 1);
    sdkFloatWrite(camera.handle, exposureNode, 5000.0, 1);

    /* The call connects the camera and handles pending events before it returns, which is why the
       count can be checked on the next line. */
    CHECK(createPropertiesEx(NULL, &camera, 0, 0, NULL, NULL, countNodes, &nodesAsked) == 1, "createPropertiesEx");
    CHECK(nodesAsked > 10, "the filter hears the nodes shown");
    CHECK(createProperties(NULL, &camera, 0, 0) == 0, "second properties window refused");

    /* The controller's size is the library's business: room enough, suitably aligned. */
    static _Alignas(16) unsigned char controller[4096];
    /* Runs the C++ constructor on the raw buffer. It must come before any setter and be matched by
       one ageDestroy. */
    ageConstruct(controller);
    ageFloat[0](controller, (float)gMax);
    ageFloat[1](controller, (float)gMin);
    ageFloat[2](controller, (float)xMax);
    ageFloat[3](controller, (float)xMin);
    ageFloat[4](controller, (float)xMax);
    ageFloat[5](controller, (float)xMin);
    ageFloat[6](controller, 1.0f);
    ageFloat[7](controller, 5000.0f);
    ageDouble[0](controller, 0.5);
    ageDouble[1](controller, 100.0);
    ageDouble[2](controller, 0.1);
    ageInt[0](controller, 128);
    ageInt[1](controller, 3);
    ageFloat[6](controller, 1.0f);
    ageFloat[7](controller, 5000.0f);
    ageInt[2](controller, 8);
    ageBool(controller, 1);
    CHECK(createAGE(NULL, controller) == 1, "createAGE");
    CHECK(createAGE(NULL, controller) == 0, "second gain and exposure window refused");
    /* Registration needs the window: before createAGE these calls would do nothing. */
    registerExposure(manual, &manualCalls);
    registerGain(manual, &manualCalls);

    const uint32_t fw = 320, fh = 240;
    static unsigned char frame[320 * 240];
    /* In run mode the third argument counts frames; in show mode it is seconds, and the million
       passes are only an upper bound, over five hours at 20 ms each. */
    const long frames = strcmp(mode, "run") == 0 ? (argc > 3 ? atol(argv[3]) : 100) : 1000000;
    const time_t until = time(NULL) + (argc > 3 ? atol(argv[3]) : 10);
    int level = 0;
    for (long i = 0; i < frames; ++i) {
        /* Each pass closes the loop: the frame reflects the gain and exposure written in the pass
           before, and the controller derives the next ones from it. */
        simFrame(camera.handle, 8, fw, fh, fw, frame);
        level = frame[0];
        Pixel px = {0, 0, 0};
        /* Set afresh in every pass because roi replaces the frame size with the cell size; kept
           values would shrink the region again and again. */
        int cw = (int)fw, ch = (int)fh, ct = 0, cl = 0;
        roi(4, &cw, &ch, &ct, &cl);
        /* The region goes in as left, top, width, height, whereas roi hands back width, height,
           top, left. */
        ageRun(controller, &px, frame, 0, 0, fw, (uint32_t)cl, (uint32_t)ct, (uint32_t)cw, (uint32_t)ch, 1, 1);
        sdkFloatWrite(camera.handle, gainNode, ageGain(controller), 1);
        sdkFloatWrite(camera.handle, exposureNode, ageExposure(controller), 1);
        /* Brings the window up to date with the controller after the camera has its new values. */
        adjustValues();
        processEvents();
        if (strcmp(mode, "show") == 0) {
            if (time(NULL) >= until)
                break;
            struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
    }
    printf("level %d, gain %.3f, exposure %.1f\n", level, ageGain(controller), ageExposure(controller));
    /* Allows 13 either side of the set point 128, about a tenth of it. */
    CHECK(level >= 115 && level <= 141, "held at the set point");
    CHECK(manualCalls == 0, "automatic mode calls the host back for nothing");

    deleteProperties();
    /* The first call clears the guarded window pointer, so the second finds none and returns. */
    deleteProperties();
    deleteAGE();
    deleteAGE();
    CHECK(1, "deleteProperties and deleteAGE twice");
    /* The window over the controller is already gone; the controller goes next and the camera
       last. */
    ageDestroy(controller);
    sdkClose(camera.handle);

    dlclose(gm);
    /* RTLD_NOLOAD succeeds only for a library still in memory. Gainmira pins itself when it makes
       the application, since its exit handler and Qt's code must still be there after dlclose. */
    CHECK(dlopen(path, RTLD_NOW | RTLD_NOLOAD) != NULL, "dlclose leaves the library loaded");
    return failures ? 1 : 0;
}
