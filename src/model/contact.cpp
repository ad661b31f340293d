#include "model/contact.h"

#include "utils/text.h"

namespace nivora::model {

RowKey make_row_key(std::string_view company, std::string_view name, std::string_view phone)
{
    return {utils::trim(company), utils::trim(name), utils::trim(phone)};
}

}  // namespace nivora::model
