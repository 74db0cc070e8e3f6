#include "grabdexserver.h"

struct GrabdexSERVERPrivate
{
};

Grabdex_SERVER::Grabdex_SERVER() : d(new GrabdexSERVERPrivate) {}
Grabdex_SERVER::~Grabdex_SERVER() { delete d; }
long Grabdex_SERVER::OnInitGrabdex_SERVER(_SERVER_PARAMETERS_ *) { return -1; }
long Grabdex_SERVER::Run() { return -1; }
long Grabdex_SERVER::Stop() { return -1; }
long Grabdex_SERVER::Pause() { return -1; }
bool Grabdex_SERVER::IsGraphRunning() { return false; }
void Grabdex_SERVER::OnCloseGrabdex_SERVER() {}
void Grabdex_SERVER::setBindAddress(const std::string &) {}
void Grabdex_SERVER::setClientLimit(int) {}
int Grabdex_SERVER::clientCount() const { return 0; }
std::u16string Grabdex_SERVER::videoDeviceNames() const { return {}; }
std::u16string Grabdex_SERVER::audioDeviceNames() const { return {}; }
std::string Grabdex_SERVER::lastError() const { return {}; }
long Grabdex_SERVER::DestroyGraph(unsigned short *) { return -1; }
