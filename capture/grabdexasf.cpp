#include "grabdexasf.h"

struct GrabdexASFPrivate
{
    _ASF_PARAMETERS_ settings;
};

Grabdex_ASF::Grabdex_ASF() : d(new GrabdexASFPrivate) {}
Grabdex_ASF::~Grabdex_ASF() { delete d; }
bool Grabdex_ASF::setASFparameters(QWidget *, _ASF_PARAMETERS_ *p, long) { if (p) d->settings = *p; return true; }
void Grabdex_ASF::getASFparameters(QWidget *, _ASF_PARAMETERS_ *p, long) { if (p) *p = d->settings; }
long Grabdex_ASF::OnInitGrabdex_ASF(QWidget *, _MAIN_PARAMETERS_ *) { return -1; }
long Grabdex_ASF::Run() { return -1; }
long Grabdex_ASF::Stop() { return -1; }
long Grabdex_ASF::Pause() { return -1; }
bool Grabdex_ASF::IsGraphRunning() { return false; }
void Grabdex_ASF::SetASFWindowPosition(RECT) {}
long Grabdex_ASF::DisplayPinProperties(QWidget *) { return E_POINTER; }
long Grabdex_ASF::DisplayFilterProperties(QWidget *) { return E_POINTER; }
void *Grabdex_ASF::getVideoCaptureRef() { return nullptr; }
long Grabdex_ASF::getVideoGeometyRef(long &, long &, long &) { return E_POINTER; }
void Grabdex_ASF::OnCloseGrabdex_ASF() { *d = GrabdexASFPrivate{}; }
bool Grabdex_ASF::recordingEnded() const { return false; }
std::string Grabdex_ASF::stopReason() const { return {}; }
std::string Grabdex_ASF::outputPath() const { return {}; }
int64_t Grabdex_ASF::framesWritten() const { return 0; }
int64_t Grabdex_ASF::framesDropped() const { return 0; }
double Grabdex_ASF::recordedSeconds() const { return 0; }
void Grabdex_ASF::setFreeSpaceQuery(std::function<int64_t(const std::string &)>) {}
long Grabdex_ASF::DestroyGraph(unsigned short *) { return 0; }
int Grabdex_ASF::EnumDevice(unsigned short *, int) { return 0; }
int EnumDevices(std::vector<std::u16string> *, std::vector<std::u16string> *) { return 0; }
void EnumProfiles(std::vector<std::u16string> *) {}
void EnumSystemProfiles(std::vector<std::u16string> *) {}
