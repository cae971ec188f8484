#pragma once

#include <string>
#include <vector>

#include "core/object.h"

namespace tk {

// A component belongs to its owner, which destroys it. The owner destroys what it owns
// most recently created first, so later components, which may refer to earlier ones,
// go before them. Ownership is the only lifetime rule of the toolkit: a control's
// parent only nests it visually.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const char* ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const std::string& name) const;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

protected:
    // Destroys the owned components, newest first. A class whose state the owned
    // components may still touch while they go calls this at the top of its own
    // destructor; the base destructor calls it again, then with nothing left to do.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
    std::string name_;
};

}  // namespace tk
