/*
 * Two borrowed links are kept here, a server's to its object broker and a client dataset's to its
 * server. A setter registers its owner with the target for free notifications, Notification clears
 * the pointer when the target is removed, and the owner's destructor withdraws the registration. A
 * client dataset's field definitions are asked for through its server's SetConnected, so the
 * request ends in an exception with or without a server.
 */
#include "platform/db/remote_data.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

KX_DEFINE_CLASS(TCustomObjectBroker, TComponent)
KX_DEFINE_CLASS(TCustomRemoteServer, TComponent)
KX_DEFINE_CLASS(TDCOMConnection, TCustomRemoteServer)
KX_DEFINE_CLASS(TSocketConnection, TCustomRemoteServer)
KX_DEFINE_CLASS(TClientDataSet, TDataSet)

// --- TCustomRemoteServer ---------------------------------------------------------------------

TCustomRemoteServer::~TCustomRemoteServer() {
    if (FObjectBroker) FObjectBroker->RemoveFreeNotification(this);
}

void TCustomRemoteServer::SetConnected(bool value) {
    // False is accepted and changes nothing, since Connected() is always false.
    if (value) throw EDatabaseError(KXRtlText(rtltext::DbRemoteUnavailable));
}

void TCustomRemoteServer::SetObjectBroker(TCustomObjectBroker* value) {
    // The old registration goes before the new one is made, so setting the same broker again
    // leaves it registered, and null just unlinks.
    if (FObjectBroker) FObjectBroker->RemoveFreeNotification(this);
    FObjectBroker = value;
    if (value) value->FreeNotification(this);
}

void TCustomRemoteServer::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FObjectBroker) FObjectBroker = nullptr;
    TComponent::Notification(AComponent, Operation);
}

// --- TClientDataSet --------------------------------------------------------------------------

TClientDataSet::~TClientDataSet() {
    if (FRemoteServer) FRemoteServer->RemoveFreeNotification(this);
}

void TClientDataSet::SetRemoteServer(TCustomRemoteServer* value) {
    if (FRemoteServer) FRemoteServer->RemoveFreeNotification(this);
    FRemoteServer = value;
    if (value) value->FreeNotification(this);
}

void TClientDataSet::InternalInitFieldDefs() {
    if (!FRemoteServer) throw EDatabaseError(KXRtlText(rtltext::DbNoProvider));
    FRemoteServer->SetConnected(true);
}

void TClientDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FRemoteServer) FRemoteServer = nullptr;
    TDataSet::Notification(AComponent, Operation);
}
