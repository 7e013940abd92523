/*
 * Forwards data calls to a CDataManager through an atomic pointer that is cleared when the
 * component is destroyed. Each method loads the pointer once and calls through it, returning
 * eNO_SUCH_DATA when it is null.
 */
#include "PDataManager.h"

#include "CDataManager.h"

#include <utility>

// dynamic_cast leaves the pointer null when the served component is not a CDataManager, and every
// call then returns eNO_SUCH_DATA.
PDataManager::PDataManager(IComponent* component)
    : ProxyComponent(component),
      m_pComp(dynamic_cast<CDataManager*>(component))
{
}

PDataManager::~PDataManager() = default;

void PDataManager::handleEvent(const EventDestroyingComponent& event)
{
    // Cleared before the base class handles the event, so calls made afterwards see null instead
    // of a component being destroyed.
    if (event.getComponentID() == getID())
        m_pComp = nullptr;
    ProxyComponent::handleEvent(event);
}

int PDataManager::setData(const ID& uri, const BData& value)
{
    // Loading once into a local keeps the check and the call on the same pointer, even if
    // handleEvent clears the member between them.
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->setData(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::getData(const ID& uri, BData& value)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->getData(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::visitValues(const ID& uri,
                              const std::function<void(const ACE_WString& key, const BData& value)>& visit)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->visitValues(uri, visit) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::readSet(const ID& uri, const std::function<void(const BSet& set)>& read)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->readSet(uri, read) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::setBool(const ID& uri, bool value)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->setBool(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::setString(const ID& uri, const ACE_WString& value)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->setString(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::getString(const ID& uri, ACE_WString& value)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->getString(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::getBool(const ID& uri, bool& value)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->getBool(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::createData(const ID& uri, const BData& value)
{
    CDataManager* component = m_pComp.load();
    return component != nullptr ? component->createData(uri, value) : CDataManager::eNO_SUCH_DATA;
}

int PDataManager::createData(const ID& uri, BSet&& value)
{
    CDataManager* component = m_pComp.load();
    // `value` is moved through only when the component exists; otherwise it is left untouched.
    return component != nullptr ? component->createData(uri, std::move(value)) : CDataManager::eNO_SUCH_DATA;
}
