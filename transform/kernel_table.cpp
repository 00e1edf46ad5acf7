#include "transform/kernel_table.h"

namespace qx {

// clang-format off
constinit const KernelTable kKernelTable = {
    .forwardSse2 = {
        .realKernels =          {RealKernelOrder0, RealKernelOrder1, RealForwardKernelOrder2,
                                 RealForwardKernelOrder3, RealForwardKernelOrder4, RealForwardKernelOrder5},
        .realScaledKernels =    {RealScaledKernelOrder0, RealScaledKernelOrder1, RealForwardScaledKernelOrder2,
                                 RealForwardScaledKernelOrder3, RealForwardScaledKernelOrder4,
                                 RealForwardScaledKernelOrder5},
        .complexKernels =       {ComplexKernelOrder0, ComplexKernelOrder1, ComplexForwardKernelOrder2,
                                 ComplexForwardKernelOrder3, ComplexForwardKernelOrder4,
                                 ComplexForwardKernelOrder5},
        .complexScaledKernels = {ComplexScaledKernelOrder0, ComplexScaledKernelOrder1,
                                 ComplexForwardScaledKernelOrder2, ComplexForwardScaledKernelOrder3,
                                 ComplexForwardScaledKernelOrder4, ComplexForwardScaledKernelOrder5},
    },
    .forwardSsse3 = {},
    .forwardSse2InOrder = {},
    .forwardSse41 = {},
    .forwardAvx = {},
    .forwardAvxFma = {},
    .inverseSse2 = {
        .realKernels =          {RealKernelOrder0, RealKernelOrder1, RealInverseKernelOrder2,
                                 RealInverseKernelOrder3, RealInverseKernelOrder4, RealInverseKernelOrder5},
        .realScaledKernels =    {RealScaledKernelOrder0, RealScaledKernelOrder1, RealInverseScaledKernelOrder2,
                                 RealInverseScaledKernelOrder3, RealInverseScaledKernelOrder4,
                                 RealInverseScaledKernelOrder5},
        .complexKernels =       {ComplexKernelOrder0, ComplexKernelOrder1, ComplexInverseKernelOrder2,
                                 ComplexInverseKernelOrder3, ComplexInverseKernelOrder4,
                                 ComplexInverseKernelOrder5},
        .complexScaledKernels = {ComplexScaledKernelOrder0, ComplexScaledKernelOrder1,
                                 ComplexInverseScaledKernelOrder2, ComplexInverseScaledKernelOrder3,
                                 ComplexInverseScaledKernelOrder4, ComplexInverseScaledKernelOrder5},
    },
    .inverseSsse3 = {},
    .inverseSse2InOrder = {},
    .inverseSse41 = {},
    .inverseAvx = {},
    .inverseAvxFma = {},
};
// clang-format on

}  // namespace qx
