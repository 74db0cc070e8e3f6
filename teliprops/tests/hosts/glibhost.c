/* A camera program built on GLib, without Qt or C++: it runs a GMainLoop on its one thread and
   never calls processEvents. Gainmira's windows live on that loop: a click the window system
   holds for the gain and exposure window reaches it only while the loop runs, and then the
   host's exposure callback arrives.

   glibhost <library folder>      needs an X server (xvfb-run) and xdotool; exit 0 when all hold */

#include <dlfcn.h>
#include <glib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "hostcheck.h"

typedef void (*AeFn)(void *);
static uint8_t (*createAGE)(void *, void *);
static void (*deleteAGE)(void);
static void (*registerExposure)(AeFn, void *);
static void (*ageConstruct)(void *);
static void (*ageDestroy)(void *);
static uint8_t (*ageFloat)(void *, float);
static float (*ageExposure)(const void *);

static GMainLoop *loop;
static int exposureCalls = 0;
static gboolean timedOut = FALSE;

static void exposureSet(void *context)
{
    ++*(int *)context;
    g_main_loop_quit(loop);
}

static void searchEnded(GPid pid, gint status, gpointer data)
{
    (void)status;
    (void)data;
    g_spawn_close_pid(pid);
    g_main_loop_quit(loop);
}

static gboolean giveUp(gpointer data)
{
    (void)data;
    timedOut = TRUE;
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

static gboolean quitLoop(gpointer data)
{
    (void)data;
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

/* Runs the loop until something quits it, at most the given time. */
static void runLoop(guint milliseconds)
{
    timedOut = FALSE;
    const guint limit = g_timeout_add(milliseconds, giveUp, NULL);
    g_main_loop_run(loop);
    if (!timedOut)
        g_source_remove(limit);
}

/* The window's title, as xdotool's search takes it. */
static char *searchArgs[] = {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^autoGainExposure$", NULL};

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    char *path = g_strdup_printf("%s/libGainmira.so", argv[1]);
    void *gm = dlopen(path, RTLD_NOW);
    g_free(path);
    if (!gm) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    *(void **)&createAGE = need(gm, "createAGE");
    *(void **)&deleteAGE = need(gm, "deleteAGE");
    *(void **)&registerExposure = need(gm, "RegisterCameraAEExposure");
    *(void **)&ageConstruct = need(gm, "_ZN16AutoGainExposureC1Ev");
    *(void **)&ageDestroy = need(gm, "_ZN16AutoGainExposureD1Ev");
    *(void **)&ageExposure = need(gm, "_ZNK16AutoGainExposure18GetCurrentExposureEv");

    /* Manual mode (the controller's default): exposure 5,000 on a scale of 100 to 50,000. */
    static _Alignas(16) unsigned char controller[4096];
    ageConstruct(controller);
    *(void **)&ageFloat = need(gm, "_ZN16AutoGainExposure17SetMaxAbsExposureEf");
    ageFloat(controller, 50000.0f);
    *(void **)&ageFloat = need(gm, "_ZN16AutoGainExposure17SetMinAbsExposureEf");
    ageFloat(controller, 100.0f);
    *(void **)&ageFloat = need(gm, "_ZN16AutoGainExposure18SetCurrentExposureEf");
    ageFloat(controller, 5000.0f);

    loop = g_main_loop_new(NULL, FALSE);
    CHECK(createAGE(NULL, controller) == 1, "createAGE");
    registerExposure(exposureSet, &exposureCalls);

    /* The loop runs until xdotool finds the window mapped, and a moment more, so that the window
       has taken its first events (exposure, size) before the click. */
    GPid search = 0;
    GError *error = NULL;
    if (!g_spawn_async(NULL, searchArgs, NULL, G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD
                           | G_SPAWN_STDOUT_TO_DEV_NULL, NULL, NULL, &search, &error)) {
        fprintf(stderr, "xdotool: %s\n", error->message);
        return 2;
    }
    g_child_watch_add(search, searchEnded, NULL);
    runLoop(10000);
    CHECK(!timedOut, "the window shows: xdotool finds it mapped");
    g_timeout_add(300, quitLoop, NULL);
    g_main_loop_run(loop);

    /* A click on the right end of the exposure slider (group box at 8, 8; slider at 49, 190,
       141 x 20 in it), held by the window system while the host does other work. */
    char *clickArgs[] = {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^autoGainExposure$",
                         "mousemove", "--window", "%1", "190", "208", "click", "1", NULL};
    gint status = 0;
    if (!g_spawn_sync(NULL, clickArgs, NULL, G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL, NULL, NULL, NULL,
                      NULL, &status, &error)
        || !g_spawn_check_wait_status(status, &error)) {
        fprintf(stderr, "xdotool: %s\n", error->message);
        return 2;
    }
    g_usleep(500 * 1000);
    CHECK(exposureCalls == 0, "no callback while the loop does not run");
    CHECK(ageExposure(controller) == 5000.0f, "exposure unchanged while the loop does not run");

    runLoop(10000);
    CHECK(exposureCalls == 1, "the click arrives on the host's loop: one exposure callback");
    printf("exposure %.1f\n", ageExposure(controller));
    CHECK(ageExposure(controller) > 5000.0f, "the slider moved the exposure up");

    deleteAGE();
    ageDestroy(controller);
    g_main_loop_unref(loop);
    return failures ? 1 : 0;
}
