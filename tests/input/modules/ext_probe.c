/* A test module of the extension interface, steered by environment variables. It looks the interface up in
   Init and logs "xprobe: ext <size> <version>", or "xprobe: no ext" and then runs on the services table alone.
   KBZ_X_MASK n: SetEventMask(n) in Init; KBZ_X_KEYS "k,k,...": GetKeyFrame of each every frame (read twice:
   reading must not clear); KBZ_X_WHEEL: GetWheel every frame; KBZ_X_PADS: GetPad of every slot every frame;
   KBZ_X_PACE "mode hz": SetFramePacing in Init, and every frame's Update time in milliseconds; KBZ_X_USER
   "org/app": GetUserDir in Init, then a file written into that folder and read back; KBZ_X_CONSOLE: log the
   settings' consoleOpen when it changes. Every event is logged. Every line starts with "xprobe: ". */
#include <kebzo/ext.h>
#include <kebzo/kebzo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);

static ModuleRecord s_record;
static ServicesTable* s_services;
static const KbzExt* s_ext;
static int s_frame;
static int s_keys[32];
static int s_keyCount;
static int s_wheel;
static int s_pads;
static int s_pace;
static int s_consoleOpen;

static void UserFiles(const char* orgAndApp) {
  char org[64], app[64], dir[512], path[600], back[16];
  const char* slash = strchr(orgAndApp, '/');
  int32_t n, got;
  if (slash == NULL || (size_t)(slash - orgAndApp) >= sizeof org) return;
  memcpy(org, orgAndApp, (size_t)(slash - orgAndApp));
  org[slash - orgAndApp] = 0;
  snprintf(app, sizeof app, "%s", slash + 1);
  n = s_ext->GetUserDir(org, app, dir, (int32_t)sizeof dir);
  s_services->Log("xprobe: userdir %d [%s]\n", (int)n, n >= 0 ? dir : "");
  if (n < 0) return;
  snprintf(path, sizeof path, "%ssave.bin", dir);
  s_services->Log("xprobe: write %d\n", (int)s_ext->WriteWholeFile(path, "saved", 5));
  memset(back, 0, sizeof back);
  got = s_ext->ReadWholeFile(path, back, (int32_t)sizeof back - 1);
  s_services->Log("xprobe: read %d [%s] size %d\n", (int)got, back, (int)s_ext->ReadWholeFile(path, NULL, 0));
}

static void Init(void) {
  const char* mask = getenv("KBZ_X_MASK");
  const char* keys = getenv("KBZ_X_KEYS");
  const char* pace = getenv("KBZ_X_PACE");
  const char* user = getenv("KBZ_X_USER");
  s_services = s_record.services;
  s_ext = (const KbzExt*)s_services->QueryLibrary(KBZ_EXT_LIBRARY, KBZ_EXT_NAME);
  if (s_ext != NULL)
    s_services->Log("xprobe: ext %u %u\n", (unsigned)s_ext->size, (unsigned)s_ext->version);
  else
    s_services->Log("xprobe: no ext\n");
  if (keys) {
    char list[256];
    char* item;
    snprintf(list, sizeof list, "%s", keys);
    for (item = strtok(list, ","); item && s_keyCount < 32; item = strtok(0, ",")) s_keys[s_keyCount++] = atoi(item);
  }
  s_wheel = getenv("KBZ_X_WHEEL") != NULL;
  s_pads = getenv("KBZ_X_PADS") != NULL;
  if (!KBZ_EXT_HAS(s_ext, WriteWholeFile)) return; /* the fallback: services-table input only */
  if (mask) s_services->Log("xprobe: mask was %u\n", (unsigned)s_ext->SetEventMask((uint32_t)strtoul(mask, 0, 0)));
  if (pace) {
    int mode = 0, hz = 0;
    if (sscanf(pace, "%d %d", &mode, &hz) == 2) {
      s_pace = 1;
      s_services->Log("xprobe: pacing %d\n", (int)s_ext->SetFramePacing(mode, hz));
    }
  }
  if (user) UserFiles(user);
}

static void Shutdown(void) { s_services->Log("xprobe: shutdown\n"); }

static void Update(float seconds) {
  int i;
  ++s_frame;
  if (getenv("KBZ_X_CONSOLE") && s_services->settings.consoleOpen != s_consoleOpen) {
    s_consoleOpen = s_services->settings.consoleOpen;
    s_services->Log("xprobe: console %d %d\n", s_frame, s_consoleOpen);
  }
  if (s_ext == NULL) {
    /* The fallback path: what the services table gives. */
    for (i = 0; i < s_keyCount; ++i)
      s_services->Log("xprobe: key %d %d %d\n", s_frame, s_keys[i], (int)s_services->GetKey(s_keys[i]));
    return;
  }
  if (s_pace) s_services->Log("xprobe: dt %d %d\n", s_frame, (int)(seconds * 1000.0f + 0.5f));
  for (i = 0; i < s_keyCount; ++i) {
    const uint32_t first = s_ext->GetKeyFrame(s_keys[i]);
    const uint32_t again = s_ext->GetKeyFrame(s_keys[i]);
    s_services->Log("xprobe: kf %d %d %u%s\n", s_frame, s_keys[i], (unsigned)first, first == again ? "" : " changed");
  }
  if (s_wheel) {
    int32_t dx = -1, dy = -1;
    s_ext->GetWheel(&dx, &dy);
    s_services->Log("xprobe: wheel %d %d %d\n", s_frame, (int)dx, (int)dy);
  }
  if (s_pads) {
    for (i = 0; i < KBZ_PAD_SLOTS; ++i) {
      KbzPadState pad;
      int32_t on;
      memset(&pad, 0x55, sizeof pad);
      pad.size = (int32_t)sizeof pad;
      on = s_ext->GetPad(i, &pad);
      if (on)
        s_services->Log("xprobe: pad %d %d %x %d %d %d %d %d %d [%s]\n", s_frame, i, (unsigned)pad.buttons, pad.axes[0],
                        pad.axes[1], pad.axes[2], pad.axes[3], pad.axes[4], pad.axes[5], pad.name);
      else if (pad.buttons != 0 || pad.axes[0] != 0 || pad.name[0] != 0)
        s_services->Log("xprobe: pad %d %d not zeroed\n", s_frame, i);
    }
  }
}

static void OnEvent(ModuleEvent event) {
  s_services->Log("xprobe: ev %d %d %ld %ld %ld\n", s_frame + 1, (int)event.kind, (long)event.arg1, (long)event.arg2,
                  (long)event.arg3);
}

ModuleRecord* KP_GetInterface(void) {
  memset(&s_record, 0, sizeof s_record);
  s_record.settings.width = 64;
  s_record.settings.height = 48;
  s_record.settings.bitsPerPixel = 32;
  s_record.settings.windowed = 1;
  s_record.settings.sampleRate = 22050;
  s_record.settings.channelCount = 4;
  strcpy(s_record.name, "Ext Probe");
  s_record.version = 1.0f;
  s_record.Init = Init;
  s_record.Shutdown = Shutdown;
  s_record.Update = Update;
  s_record.OnEvent = OnEvent;
  return &s_record;
}
