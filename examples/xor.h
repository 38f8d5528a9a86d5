/* xor.h: a network of 2 layer(s), written by Corvalith as C.

   int xor_evaluate(const double *inputs, double *outputs);
     Reads XOR_INPUT_COUNT inputs and writes XOR_OUTPUT_COUNT outputs, as the workbench's
     Evaluate does with the same inputs. Returns 1, or 0 when a value overflows;
     the outputs are then left as they were. No allocation, no global state.

   On x86-64 with gcc or clang (no -ffast-math) the outputs are the workbench's
   bit for bit; long double must be the 80-bit type and double arithmetic SSE2.
   To check it on your machine:
     cc -O2 -DXOR_SELF_TEST -x c xor.h -o xor_test -lm && ./xor_test
   or define XOR_SELF_TEST and call xor_self_test() (1 when all match). */
#ifndef XOR_H_INCLUDED
#define XOR_H_INCLUDED

#include <math.h>
#include <stdint.h>
#include <string.h>

/* Both counts size the scaling loops, the local arrays in xor_evaluate and the test vectors.
   xor_evaluate reads XOR_INPUT_COUNT doubles from inputs and writes XOR_OUTPUT_COUNT doubles to
   outputs without checking either pointer, so callers must supply arrays at least that long. */
#define XOR_INPUT_COUNT 2
#define XOR_OUTPUT_COUNT 1
/* The magnitude limit used in xor_layer_ on each neuron's weighted sum and again on its activated
   result. Both tests are written as !(fabsl(x) <= XOR_GUARD_), so a NaN fails them just as a value
   above the limit does, and either failure makes the whole evaluation return 0. */
#define XOR_GUARD_ 0x8.8d8762bf324cd1p+163L

/* Range pairs (min, max); a pair scales its value only when min < max. */
static const double xor_input_ranges[XOR_INPUT_COUNT][2] = {
    {0x0p+0, 0x1p+0},
    {0x0p+0, 0x1p+0}
};
/* Only the output loop of xor_evaluate reads these pairs. A pair whose min is not below its max,
   including one holding a NaN, leaves that output exactly as the last layer produced it. */
static const double xor_output_ranges[XOR_OUTPUT_COUNT][2] = {
    {0x0p+0, 0x1p+0}
};

/* Layer 1: 2 neuron(s) of 2 input(s), activation 2 (Hyperbolic Tangent Sigmoid); weights one neuron's row after another. */
static const double xor_weights_1[4] = {
    0x1.4p+2, 0x1.4p+2, 0x1.4p+2, 0x1.4p+2
};
/* Every weight of this layer is 5. Inputs (0, 1) scale to x = (-1, 1), so the sums are 0 + 5 = 5
   and 0 - 5 = -5, and tanh gives about 0.99991 and -0.99991. Inputs (0, 0) scale to (-1, -1),
   giving sums -5 and -15 and results of about -0.99991 and -1. */
static const double xor_bias_1[2] = {
    0x1.4p+2, -0x1.4p+2
};

/* Layer 2: 1 neuron(s) of 2 input(s), activation 0 (Linear); weights one neuron's row after another. */
static const double xor_weights_2[2] = {
    0x1.ccccccccccccdp-1, -0x1.ccccccccccccdp-1
};
/* With these weights the single output is about 0.9*a0 - 0.9*a1 - 0.9. For inputs (0, 1) that is
   0.9*0.99991 + 0.9*0.99991 - 0.9, about 0.89984. For inputs (0, 0) it is about -0.89992, which
   the output mapping carries to the test's first expected output of about 4.5e-5. */
static const double xor_bias_2[1] = {
    -0x1.ccccccccccccdp-1
};

/* 2^(j/256) as a head of 26 significant bits and a tail. */
static const double xor_exp_table_[256][2] = {
    {0x1p+0, 0x0p+0},
    {0x1.00b1af8p+0, 0x1.2d5e5f6b094d6p-27},
    {0x1.0163da8p+0, 0x1.fb33356d84a67p-28},
    {0x1.0216818p+0, -0x1.e27ebf92bf311p-27},
    {0x1.02c9a4p+0, -0x1.887f9f1190835p-28},
    {0x1.037d43p+0, -0x1.ee4433f54bf71p-28},
    {0x1.04315e8p+0, 0x1.b9fe12f5ce3e7p-30},
    {0x1.04e5f7p+0, 0x1.7b2a5894c3794p-27},
    {0x1.059b0dp+0, 0x1.8ac2ba1d73e2ap-27},
    {0x1.0650a1p+0, -0x1.c3e077572ded6p-28},
    {0x1.0706b28p+0, 0x1.ddf6ddc6dc404p-28},
    {0x1.07bd428p+0, 0x1.b9541b1323345p-27},
    {0x1.0874518p+0, 0x1.d66f20230d7c9p-30},
    {0x1.092bdf8p+0, -0x1.99f8205a018ep-28},
    {0x1.09e3ec8p+0, 0x1.6379c1a290f03p-27},
    {0x1.0a9c798p+0, 0x1.8f9c8c95d16c8p-27},
    {0x1.0b5587p+0, -0x1.833b784eb3a37p-27},
    {0x1.0c0f148p+0, -0x1.0dc9bd560cedfp-27},
    {0x1.0cc9228p+0, 0x1.b923fba03db83p-27},
    {0x1.0d83b2p+0, 0x1.9caef5c87d643p-27},
    {0x1.0e3ec3p+0, 0x1.69e8d10103a17p-27},
    {0x1.0efa56p+0, -0x1.02b1da93b7379p-31},
    {0x1.0fb66bp+0, -0x1.2ce50dcdf6e22p-36},
    {0x1.1073028p+0, 0x1.ae467c751bac6p-29},
    {0x1.11301dp+0, 0x1.25b50a4ebbf1bp-32},
    {0x1.11edba8p+0, 0x1.af155ac6b7561p-27},
    {0x1.12abdcp+0, 0x1.b0c72fee4aeb5p-30},
    {0x1.136a818p+0, -0x1.86fdaa85c423fp-27},
    {0x1.1429abp+0, -0x1.56d2204cbefe7p-28},
    {0x1.14e959p+0, 0x1.a79896e46e17cp-27},
    {0x1.15a98c8p+0, 0x1.4b1ca24901aaep-29},
    {0x1.166a458p+0, -0x1.c71e1efce1b89p-27},
    {0x1.172b84p+0, -0x1.c15742919041cp-27},
    {0x1.17ed488p+0, -0x1.6a443fef61c02p-28},
    {0x1.18af938p+0, 0x1.191bd3777ee17p-29},
    {0x1.1972658p+0, 0x1.bae97a955bb0cp-31},
    {0x1.1a35be8p+0, 0x1.b7e5ba9e5b4c8p-27},
    {0x1.1af99f8p+0, 0x1.38a1c5efe1693p-32},
    {0x1.1bbe088p+0, -0x1.fdd19632a70c7p-27},
    {0x1.1c82f98p+0, -0x1.6bf1ca5fed11p-27},
    {0x1.1d4873p+0, 0x1.68b9aa7805b8p-28},
    {0x1.1e0e76p+0, -0x1.4bbfd95bf7602p-28},
    {0x1.1ed502p+0, 0x1.7e6c8e5c40dp-27},
    {0x1.1f9c188p+0, -0x1.e398d9b7ea494p-27},
    {0x1.2063b88p+0, 0x1.8a3358ee3bac1p-30},
    {0x1.212be38p+0, -0x1.43abf3594da5ap-27},
    {0x1.21f499p+0, 0x1.7ddc962552fd3p-28},
    {0x1.22bddap+0, 0x1.3c89689d34fb5p-27},
    {0x1.2387a7p+0, -0x1.8a9dc7993e052p-28},
    {0x1.2451ff8p+0, 0x1.c10a051acfcc9p-27},
    {0x1.251ce5p+0, -0x1.35670329f5521p-30},
    {0x1.25e857p+0, 0x1.1ece754f86893p-28},
    {0x1.26b4568p+0, -0x1.0ec1916d42cc6p-27},
    {0x1.2780e38p+0, -0x1.f1106b43f307fp-27},
    {0x1.284dfep+0, 0x1.f5638096cf15dp-28},
    {0x1.291ba78p+0, -0x1.37224812cc723p-27},
    {0x1.29e9df8p+0, -0x1.70108f69ed175p-27},
    {0x1.2ab8a68p+0, -0x1.2ef0ed655d0c6p-28},
    {0x1.2b87fdp+0, 0x1.b5b31ffbbd48dp-29},
    {0x1.2c57e38p+0, 0x1.771b2eabfae96p-28},
    {0x1.2d285a8p+0, -0x1.1bfcf4bff6e2bp-28},
    {0x1.2df962p+0, -0x1.37d4ed1749802p-29},
    {0x1.2ecafa8p+0, 0x1.3e2f5611ca0f4p-28},
    {0x1.2f9d248p+0, 0x1.5ec4357ab0eabp-27},
    {0x1.306fe08p+0, 0x1.18db8a96f46adp-27},
    {0x1.31432fp+0, -0x1.08a68166a65c1p-27},
    {0x1.32171p+0, -0x1.d993e76563187p-27},
    {0x1.32eb838p+0, 0x1.d47518c7742f8p-27},
    {0x1.33c08bp+0, 0x1.320b7fa64e431p-27},
    {0x1.3496268p+0, -0x1.1c05d326b4eb2p-28},
    {0x1.356c56p+0, -0x1.b5803cdae772ep-30},
    {0x1.36431ap+0, 0x1.6f441d63cebb6p-27},
    {0x1.371a738p+0, -0x1.8aac6ab1d756p-29},
    {0x1.37f262p+0, 0x1.8f3aa4cc146acp-27},
    {0x1.38cae7p+0, -0x1.7d13cd3d2b1a8p-27},
    {0x1.39a4018p+0, 0x1.b8a0774cacb4p-27},
    {0x1.3a7db38p+0, -0x1.8d30048af21b7p-27},
    {0x1.3b57fcp+0, -0x1.3930baace6476p-32},
    {0x1.3c32dcp+0, 0x1.89d47242000f9p-27},
    {0x1.3d0e548p+0, -0x1.890f46700b97cp-27},
    {0x1.3dea65p+0, -0x1.f6e5eee525f6fp-27},
    {0x1.3ec70ep+0, -0x1.c75d166bd98dfp-29},
    {0x1.3fa4508p+0, -0x1.a9bff22fa047fp-27},
    {0x1.40822cp+0, 0x1.b3d0121bddf8bp-27},
    {0x1.4160a2p+0, 0x1.f72e29f84325cp-28},
    {0x1.423fb28p+0, -0x1.ed72ecc2316ep-29},
    {0x1.431f5d8p+0, 0x1.50a896dc70444p-28},
    {0x1.43ffa4p+0, -0x1.ed18af3bfa0b4p-30},
    {0x1.44e086p+0, 0x1.8624b40c4dbdp-30},
    {0x1.45c204p+0, 0x1.53e918f9e6f9ap-27},
    {0x1.46a41fp+0, -0x1.717fd446d7686p-27},
    {0x1.4786d68p+0, -0x1.74cdc97083c3bp-28},
    {0x1.486a2b8p+0, -0x1.1f6197f61f2e2p-27},
    {0x1.494e1ep+0, 0x1.92aed1d89aed4p-28},
    {0x1.4a32afp+0, 0x1.afa7bcce5b17ap-29},
    {0x1.4b17de8p+0, 0x1.36dbeb6eda478p-27},
    {0x1.4bfdad8p+0, -0x1.64eaec715e343p-27},
    {0x1.4ce41b8p+0, 0x1.7c1144178a5a4p-32},
    {0x1.4dcb298p+0, 0x1.fddd0d63b36efp-28},
    {0x1.4eb2d8p+0, 0x1.d8abfeab6a0b4p-28},
    {0x1.4f9b278p+0, -0x1.62d35952cc275p-28},
    {0x1.508418p+0, -0x1.759c23cbb6c97p-29},
    {0x1.516daap+0, 0x1.67b320e0897a9p-27},
    {0x1.5257de8p+0, 0x1.fa77771b3395ep-31},
    {0x1.5342b58p+0, -0x1.62b07e20f57c4p-28},
    {0x1.542e2f8p+0, -0x1.84a96c686d92ep-27},
    {0x1.551a4c8p+0, 0x1.2ec9076297631p-27},
    {0x1.56070ep+0, -0x1.0b779721f6dc3p-27},
    {0x1.56f4738p+0, -0x1.4ad82599135p-28},
    {0x1.57e27d8p+0, 0x1.f162675e8ce6fp-27},
    {0x1.58d12d8p+0, -0x1.b41c016d6a1eap-27},
    {0x1.59c0828p+0, -0x1.f068bf1677234p-37},
    {0x1.5ab07ep+0, -0x1.5bd5eb539b67fp-27},
    {0x1.5ba11f8p+0, 0x1.d43d014910bd6p-27},
    {0x1.5c92688p+0, 0x1.2ca35b80e258ep-27},
    {0x1.5d8459p+0, 0x1.331725194ac2cp-29},
    {0x1.5e76f18p+0, -0x1.296f5bc8b20dap-27},
    {0x1.5f6a32p+0, 0x1.b9d6e19854887p-29},
    {0x1.605e1b8p+0, 0x1.76dc08b076f59p-28},
    {0x1.6152ae8p+0, -0x1.32090b86d306dp-28},
    {0x1.6247ebp+0, 0x1.d2ac258f87d03p-31},
    {0x1.633dd2p+0, -0x1.736b014f71de8p-27},
    {0x1.6434638p+0, -0x1.999e701c483c7p-27},
    {0x1.652bap+0, -0x1.4370496b8f572p-28},
    {0x1.662388p+0, 0x1.2a91124893ecfp-27},
    {0x1.671c1c8p+0, -0x1.ef98147a1cc96p-29},
    {0x1.68155d8p+0, -0x1.d9ab467bf1d47p-27},
    {0x1.690f4bp+0, 0x1.9e953830097b3p-28},
    {0x1.6a09e68p+0, -0x1.80c4336f74d05p-28},
    {0x1.6b052f8p+0, 0x1.3a8b9f0d1c7a9p-27},
    {0x1.6c01278p+0, -0x1.7a12a08944ab3p-27},
    {0x1.6cfdcep+0, -0x1.15c4dd470aac9p-27},
    {0x1.6dfb24p+0, -0x1.cd72e886ef8eap-27},
    {0x1.6ef9298p+0, 0x1.64eb92f468b62p-30},
    {0x1.6ff7df8p+0, 0x1.519483cf87e1bp-28},
    {0x1.70f7468p+0, -0x1.0bd178f98a6edp-28},
    {0x1.71f75e8p+0, 0x1.d8bee7ba46e1ep-29},
    {0x1.72f8288p+0, -0x1.152f76482a80bp-28},
    {0x1.73f9a48p+0, 0x1.4b02e77ab934ap-29},
    {0x1.74fbd38p+0, -0x1.141a015f70054p-27},
    {0x1.75feb58p+0, -0x1.bd98374091656p-28},
    {0x1.77024bp+0, 0x1.ab6e096de1dc6p-28},
    {0x1.780695p+0, -0x1.0d1604f328fecp-31},
    {0x1.790b938p+0, 0x1.5839ec9a4d431p-29},
    {0x1.7a1147p+0, 0x1.f580c36bea881p-27},
    {0x1.7b17b08p+0, 0x1.76cfda905129fp-28},
    {0x1.7c1edp+0, 0x1.30c1327c49334p-28},
    {0x1.7d26a6p+0, 0x1.7fc378237bb7fp-27},
    {0x1.7e2f338p+0, -0x1.30b19defa2fd4p-28},
    {0x1.7f38788p+0, -0x1.b71db7907f11dp-27},
    {0x1.8042758p+0, -0x1.e0f2f724f90ccp-27},
    {0x1.814d2bp+0, -0x1.177c93573791ep-27},
    {0x1.8258998p+0, 0x1.4cce128acf88bp-28},
    {0x1.8364c2p+0, -0x1.46be089991974p-28},
    {0x1.8471a48p+0, -0x1.dc385331ad094p-28},
    {0x1.857f418p+0, -0x1.82937c1ba749p-30},
    {0x1.868d998p+0, 0x1.a2497640720edp-27},
    {0x1.879cad8p+0, 0x1.31a4362ba5afap-28},
    {0x1.88ac7d8p+0, 0x1.8a669966530bdp-28},
    {0x1.89bd0a8p+0, -0x1.c3d3f84558d57p-27},
    {0x1.8ace54p+0, 0x1.15506dadd3e2bp-27},
    {0x1.8be05b8p+0, 0x1.6b0bbc3d96bep-27},
    {0x1.8cf3218p+0, -0x1.4abb7410d55e3p-28},
    {0x1.8e06a6p+0, -0x1.f799275c4529cp-28},
    {0x1.8f1ae98p+0, 0x1.1577362b98274p-28},
    {0x1.902fedp+0, 0x1.416452b25950cp-31},
    {0x1.9145b08p+0, 0x1.c8ffe2c4530dap-27},
    {0x1.925c35p+0, 0x1.d517f0ecbaa06p-27},
    {0x1.93737bp+0, 0x1.9b8bc9e8a0388p-29},
    {0x1.948b828p+0, 0x1.afcc72623c298p-27},
    {0x1.95a44c8p+0, 0x1.e4290774da41bp-27},
    {0x1.96bdd98p+0, 0x1.3b38597c8b4d3p-27},
    {0x1.97d82ap+0, -0x1.0d8d83a30b6f8p-31},
    {0x1.98f33e8p+0, -0x1.c2eeaef1aa12bp-27},
    {0x1.9a0f17p+0, 0x1.940f737462137p-29},
    {0x1.9b2bb5p+0, -0x1.5600f9bbb09cap-27},
    {0x1.9c4918p+0, 0x1.51f8480e3e236p-27},
    {0x1.9d67418p+0, 0x1.4bb8d4aba5057p-28},
    {0x1.9e86318p+0, 0x1.e323231824ca8p-28},
    {0x1.9fa5e9p+0, -0x1.7c06b114a9cebp-27},
    {0x1.a0c6678p+0, 0x1.aef2b2594d6d4p-27},
    {0x1.a1e7afp+0, -0x1.38a3a24733ce2p-27},
    {0x1.a309bfp+0, -0x1.dae966539f47p-27},
    {0x1.a42c98p+0, 0x1.182b5e5587fa7p-30},
    {0x1.a5503bp+0, 0x1.1f12ae45a1225p-27},
    {0x1.a674a88p+0, 0x1.7a30290543d59p-27},
    {0x1.a799e1p+0, 0x1.9859ac3796fd9p-27},
    {0x1.a8bfe5p+0, 0x1.e0972c560f30ap-27},
    {0x1.a9e6b58p+0, -0x1.4301205e0a6dep-27},
    {0x1.ab0e52p+0, 0x1.356eba313863bp-28},
    {0x1.ac36bcp+0, -0x1.606431f9234cbp-31},
    {0x1.ad5ff38p+0, 0x1.1e13ba2fde777p-27},
    {0x1.ae89f98p+0, 0x1.5ad3ad5e8734dp-28},
    {0x1.afb4ce8p+0, -0x1.dd0d0152cbf04p-28},
    {0x1.b0e0728p+0, 0x1.8db66590842adp-28},
    {0x1.b20ce7p+0, -0x1.b2bb56d645fb7p-27},
    {0x1.b33a2b8p+0, 0x1.3c57ebdaff43ap-30},
    {0x1.b468418p+0, -0x1.245b278fbb1efp-27},
    {0x1.b59729p+0, -0x1.0d536338e3bf7p-27},
    {0x1.b6c6e28p+0, 0x1.f1c52a4aa3cd5p-28},
    {0x1.b7f76fp+0, 0x1.7daf237553d84p-27},
    {0x1.b928cfp+0, 0x1.13a4f1c91bd35p-27},
    {0x1.ba5b03p+0, 0x1.420c930819679p-29},
    {0x1.bb8e0b8p+0, -0x1.96438407d4b47p-30},
    {0x1.bcc1e9p+0, 0x1.2f074891ee83dp-30},
    {0x1.bdf69cp+0, 0x1.f9d1037f1eceep-27},
    {0x1.bf2c258p+0, 0x1.eb8f0442046b8p-27},
    {0x1.c06286p+0, 0x1.41b33cc4eb4acp-28},
    {0x1.c199bep+0, -0x1.3d56b1eeef9a7p-27},
    {0x1.c2d1cd8p+0, 0x1.fa652ba46ba7ap-28},
    {0x1.c40ab6p+0, -0x1.7c2c975903ef8p-39},
    {0x1.c544778p+0, 0x1.f5f6448978392p-29},
    {0x1.c67f13p+0, -0x1.a82eb4b5dec8p-28},
    {0x1.c7ba888p+0, 0x1.88c932c312888p-28},
    {0x1.c8f6d98p+0, -0x1.fc8c257729a1ep-27},
    {0x1.ca34058p+0, -0x1.5c764a5fcafb4p-29},
    {0x1.cb720ep+0, -0x1.8837cb757e1a1p-27},
    {0x1.ccb0f3p+0, -0x1.92e98b1d220f8p-28},
    {0x1.cdf0b58p+0, -0x1.511e031dd83b5p-27},
    {0x1.cf31558p+0, 0x1.add5b9cbee2c9p-27},
    {0x1.d072d48p+0, 0x1.03c4bdc687918p-27},
    {0x1.d1b5328p+0, 0x1.8464b42aac6c4p-27},
    {0x1.d2f8708p+0, 0x1.b13e315bc2473p-33},
    {0x1.d43c8e8p+0, 0x1.6550eb27b6a78p-27},
    {0x1.d5818ep+0, -0x1.822dbc6d12fd3p-27},
    {0x1.d6c76e8p+0, 0x1.8b9b4c1fe87a5p-30},
    {0x1.d80e318p+0, -0x1.367c68447b063p-28},
    {0x1.d955d7p+0, 0x1.ff60756814b6fp-28},
    {0x1.da9e6p+0, 0x1.ed9942b84600dp-27},
    {0x1.dbe7cd8p+0, -0x1.c57ceb6ddbc65p-28},
    {0x1.dd321fp+0, 0x1.80da3025b4aefp-27},
    {0x1.de7d568p+0, -0x1.f1fcd4394aa52p-27},
    {0x1.dfc973p+0, 0x1.bdcdaf5cb4656p-27},
    {0x1.e116768p+0, 0x1.8cbe8b76a56b2p-27},
    {0x1.e264618p+0, -0x1.852f6baf6c4fp-27},
    {0x1.e3b3338p+0, 0x1.8b7708cc16b7ap-27},
    {0x1.e502ee8p+0, -0x1.d30027630bb4p-30},
    {0x1.e653928p+0, -0x1.cc4945163ff87p-27},
    {0x1.e7a51f8p+0, 0x1.e3a641a5aa459p-27},
    {0x1.e8f7978p+0, -0x1.9246022112901p-31},
    {0x1.ea4afap+0, 0x1.52486cc2c7b9dp-27},
    {0x1.eb9f488p+0, -0x1.833591adf3437p-28},
    {0x1.ecf483p+0, -0x1.38cc07b927e77p-27},
    {0x1.ee4aaap+0, 0x1.0c4288238d1b5p-27},
    {0x1.efa1bfp+0, -0x1.9ea5d888e02dep-28},
    {0x1.f0f9c2p+0, -0x1.a4df6b264400dp-27},
    {0x1.f252b38p+0, -0x1.288ad162f2d2p-29},
    {0x1.f3ac948p+0, 0x1.bae4e7cd4b4b8p-29},
    {0x1.f507658p+0, 0x1.b722a033a7c26p-27},
    {0x1.f663278p+0, 0x1.8844f87e8decdp-28},
    {0x1.f7bfdbp+0, -0x1.31a0f63b7625ap-27},
    {0x1.f91d8p+0, 0x1.121e447bb455dp-27},
    {0x1.fa7c18p+0, 0x1.9e90d82e90a7ep-28},
    {0x1.fbdba38p+0, -0x1.6d2aec1967731p-28},
    {0x1.fd3c228p+0, 0x1.c7b8f884badd2p-27},
    {0x1.fe9d968p+0, 0x1.9511ec8a5301cp-27}
};

/* e^t into *e in the workbench's arithmetic; 0 when it overflows the long double range. */
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("fp-contract=off")))
#endif
static inline int xor_exp_(long double t, long double *e)
{
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif
    const double hi = (double)t;
    double lo, z, kd, a, w, rhi, back, rlo, r2, poly, plow, p1, p2, ph, pl, product, head, tail, scale;
    uint64_t bits;
    int k, m;
    unsigned j;
    /* The test is written negated so that NaN also takes this branch along with |hi| >= 700
       (0x1.5ep+9). Those cases go straight to expl on the full long double argument instead of the
       table method. */
    if (!(fabs(hi) < 0x1.5ep+9)) {
        *e = expl(t);
        /* For NaN, expl gives NaN and the call returns 1. For +infinity the result is infinity,
           but t is not finite, so the call returns 1; -infinity gives 0 and also returns 1. Only a
           finite t whose exponential overflows to infinity returns 0, which the layer turns into a
           failed evaluation. */
        return !(isinf(*e) && isfinite(t));
    }
    /* lo is the part of t that the rounding to double dropped, so hi + lo carries t's extra long
       double bits into the reduction. Without lo, the result would lose those bits before any work
       began. */
    lo = (double)(t - hi);
    /* Adding 1.5*2^52 (0x1.8p+52) forces the product to be rounded to an integer, because doubles
       near that magnitude are spaced 1 apart; subtracting it again recovers that integer exactly.
       For example, a product of 3.7 gives kd = 4 and -3.7 gives kd = -4, in the default
       round-to-nearest mode. */
    z = hi * 0x1.71547652b82fep+8 + 0x1.8p+52;
    kd = z - 0x1.8p+52;
    k = (int)kd;
    /* j is the low 8 bits of k and picks a row of the 2^(j/256) table, and m is the power of two
       left over, so k = 256*m + j. Because the conversion to unsigned wraps, a negative k still
       gives j in 0..255. For example, k = -1 gives j = 255 and m = (-1 - 255)/256 = -1, that is
       2^-1 * 2^(255/256). */
    j = (unsigned)k & 255u;
    /* k - j is always a multiple of 256, so this division is exact and rounds neither way, even
       when k is negative. */
    m = (k - (int)j) / 256;
    /* The reduced argument is built in two parts. a takes hi minus kd times the first constant,
       and w takes lo minus kd times the second, smaller constant. Together they keep more bits of
       t - kd*(constant) than a single double subtraction could. */
    a = hi - kd * 0x1.62e42fefcp-9;
    w = lo - kd * -0x1.c610ca86c3899p-45;
    /* This is a two-sum of a and w: rhi is the rounded sum and rlo its exact rounding error, so
       rhi + rlo equals a + w with no loss. Reordering these three lines or simplifying them
       algebraically would set rlo to zero. */
    rhi = a + w;
    back = rhi - a;
    rlo = (a - (rhi - back)) + (w - back);
    /* poly gathers the higher-order coefficients of the polynomial in rhi. plow then adds the
       first-order correction from rlo, the r2/2 term and r2*rhi*poly, so that rhi + plow is the
       polynomial's value beyond its leading 1. */
    r2 = rhi * rhi;
    poly = (0x1.5555555555555p-3 + rhi * 0x1.5555555555555p-5) + r2 * (0x1.1111111111111p-7 + rhi * 0x1.6c16c16c16c17p-10);
    plow = ((rlo + rhi * rlo) + r2 * 0x1p-1) + r2 * rhi * poly;
    /* Clearing the low 26 bits of the 52-bit fraction leaves p1 with 27 significant bits. Since
       each table head has 26 bits, ph*p1 fits in a double's 53 bits and is computed without
       rounding. p2 then keeps what the mask removed from rhi, plus plow, so p1 + p2 = rhi + plow. */
    memcpy(&bits, &rhi, sizeof bits);
    bits &= 0xFFFFFFFFFC000000u;
    memcpy(&p1, &bits, sizeof p1);
    p2 = (rhi - p1) + plow;
    /* Each row splits 2^(j/256) into a short head ph and a correction pl, as the table's comment
       describes. The head is kept short so that the product with p1 stays exact. */
    ph = xor_exp_table_[j][0];
    pl = xor_exp_table_[j][1];
    /* head is ph + ph*p1 rounded. tail collects that addition's rounding error, ph*p2, pl*(rhi +
       plow) and pl. Together, head + tail is (ph + pl) * (1 + rhi + plow) to well beyond double
       precision. */
    product = ph * p1;
    head = ph + product;
    tail = (((product - (head - ph)) + ph * p2) + pl * (rhi + plow)) + pl;
    /* This writes m + 1023 into the exponent field with a zero fraction, so scale is exactly 2^m
       as a double for m + 1023 in 1..2046. */
    bits = (uint64_t)(m + 1023) << 52;
    memcpy(&scale, &bits, sizeof scale);
    *e = ((long double)head + tail) * scale;
    return 1;
}

/* One layer: each neuron's weighted sum in long double, inputs in order, the
   guard on the sum, the bias, the activation, the guard on the result. */
static inline int xor_layer_(int code, int neurons, int inputs, const double *w, const double *b,
    const double *x, double *y)
{
    /* w holds one row of inputs weights for each neuron, row after row. x holds the inputs, and y
       receives one double per neuron. If the function returns 0 partway through, y keeps the
       values written for the neurons before the failing one. */
    int i, j;
    for (i = 0; i < neurons; ++i) {
        /* Neuron i's weights begin at index i*inputs because the rows are stored one after
           another. In layer 1 that puts neuron 1's row at w[2] and w[3]. */
        const double *row = w + (long)i * inputs;
        long double s = 0, v;
        /* Each product and running sum is taken in long double, strictly in input order.
           Floating-point addition is not associative, so any other order, or a double accumulator,
           could change the last bits of the result. */
        for (j = 0; j < inputs; ++j)
            s += (long double)row[j] * x[j];
        /* The guard runs before the bias is added, so it limits the raw weighted sum. NaN or
           infinite inputs also fail here, because the test is negated. */
        if (!(fabsl(s) <= XOR_GUARD_))
            return 0;
        s += b[i];
        switch (code) {
        case 1:
            /* For code 1 the activation is 1/(e^-s + 1). A large positive s makes e^-s tiny and v
               near 1. A large negative s makes e^-s overflow, and xor_exp_ then reports 0, which
               ends the evaluation. */
            if (!xor_exp_(-s, &v))
                return 0;
            v = 1.0L / (v + 1.0L);
            break;
        case 2:
            /* For code 2, 2/(e^-2s + 1) - 1 equals tanh(s). At s = 0, e^0 = 1 gives 2/2 - 1 = 0.
               For a very large positive s, e^-2s goes to 0 and v to 1 without overflow. A very
               negative s overflows e^-2s and fails. */
            if (!xor_exp_(-2.0L * s, &v))
                return 0;
            v = 2.0L / (v + 1.0L) - 1.0L;
            break;
        /* For code 3, magnitudes at or above 0x8p+60 give 0 instead of calling sinl. */
        case 3: v = fabsl(s) >= 0x8p+60L ? 0.0L : sinl(s); break;
        /* Code 4 clamps to [0, 1], code 5 clamps to [-1, 1], and code 6 replaces negatives with 0.
           A NaN s fails every comparison here and falls through as v = s, so the guard below
           rejects it. */
        case 4: v = s < 0 ? 0.0L : (s > 1 ? 1.0L : s); break;
        case 5: v = s < -1 ? -1.0L : (s > 1 ? 1.0L : s); break;
        case 6: v = s < 0 ? 0.0L : s; break;
        default: v = s; break;
        }
        /* The result is guarded a second time, after the activation, because the bias or the
           activation can move the value; a NaN from any branch also stops here. */
        if (!(fabsl(v) <= XOR_GUARD_))
            return 0;
        /* Each neuron's output is rounded to double before the next layer reads it, so the
           following layer sums doubles, just as this layer did. */
        y[i] = (double)v;
    }
    return 1;
}

static inline int xor_evaluate(const double *inputs, double *outputs)
{
    /* All intermediate values live in these locals, and outputs is written only at the end. Any
       failing step therefore returns 0 with the caller's outputs untouched, as the header
       promises. */
    double x[XOR_INPUT_COUNT];
    double a[2], b[2], y[XOR_OUTPUT_COUNT];
    int j;
    for (j = 0; j < XOR_INPUT_COUNT; ++j) {
        const double *r = xor_input_ranges[j];
        double v = inputs[j];
        /* A pair is used only when min < max, and the value is then mapped linearly from [min,
           max] onto [-1, 1]. With the (0, 1) pairs here, 0 becomes -1, 0.5 becomes 0 and 1 becomes
           1. An infinite or NaN input passes through and is rejected later by the layer guard. */
        if (r[0] < r[1]) {
            long double s = (((long double)v - r[0]) * 2) / ((long double)r[1] - r[0]) + (-1.0L);
            v = (double)s;
            /* The mapping is done in long double, so it can be finite there but too large for a
               double. Only that case counts as an overflow; a value that was already infinite in
               long double is not rejected here. */
            if (isinf(v) && isfinite(s))
                return 0;
        }
        x[j] = v;
    }
    /* Layer 1 uses activation code 2 (tanh) with 2 neurons of 2 inputs each, from the scaled
       inputs into a. Layer 2 uses code 0, which hits the default linear branch, with 1 neuron over
       a, into b. */
    if (!xor_layer_(2, 2, 2, xor_weights_1, xor_bias_1, x, a))
        return 0;
    if (!xor_layer_(0, 1, 2, xor_weights_2, xor_bias_2, a, b))
        return 0;
    for (j = 0; j < XOR_OUTPUT_COUNT; ++j) {
        const double *r = xor_output_ranges[j];
        double v = b[j];
        /* The mapping subtracts the first constant from the layer's value, divides by the second
           and stretches the result across [min, max]. A value equal to the subtracted constant
           therefore lands on min. As with the inputs, the work is in long double, and a finite
           result that overflows on conversion to double fails. */
        if (r[0] < r[1]) {
            long double s = (((long double)r[1] - r[0]) * ((long double)v - (-0xe.666666666666666p-4L))) / 0xe.666666666666666p-3L + r[0];
            v = (double)s;
            if (isinf(v) && isfinite(s))
                return 0;
        }
        y[j] = v;
    }
    /* The outputs are copied only after every input, layer and output step has succeeded. */
    memcpy(outputs, y, sizeof y);
    return 1;
}

#ifdef XOR_SELF_TEST
#include <stdio.h>

/* Test vectors: inputs, and the outputs and result the workbench computed for them. */
#define XOR_TEST_COUNT_ 256
/* The test inputs are laid out XOR_INPUT_COUNT doubles per vector. Vector 16 holds two values near
   2^173. Both layer-1 weights are positive, so its sum is huge and positive, where e^-2s only goes
   to 0. The 0 that xor_test_results_ expects for it can therefore only come from the guard on the
   sum. */
static const double xor_test_inputs_[XOR_TEST_COUNT_ * XOR_INPUT_COUNT] = {
    0x0p+0, 0x0p+0, -0x1.d8ad2a33b1ef8p-4, 0x1.13ce3bf4cc18cp-1,
    0x1.05bc2a6910c86p-4, 0x1.d720f5a2cd928p-1, 0x1.e8e387c17d43ap-1, 0x1.b5c0eb181ee84p-1,
    -0x1.b618fe00a1ea8p-5, 0x1.40d92f1724abdp-2, 0x1.ceab193125cc8p-2, -0x1.e054162c6828p-9,
    0x1.54e22c6efd6f2p-1, 0x1.0fbc5961c0f68p+0, 0x1.09a51faf690ep-1, 0x1.29d7a99a618ep-2,
    0x1.87ece38a1a43cp-1, -0x1.5819af83631ep-5, 0x1.91b22528ebf3cp-2, 0x1.7d919e83c379fp-1,
    0x1.d234465098f0cp-1, 0x1.052b0096124bap-2, 0x1.733a87699cd8cp-3, 0x1.0b32de5fb4237p-1,
    0x1.02948493c77e8p+5, 0x1.fc6d0bfc50b84p+6, 0x1.d191d41e02156p+10, 0x1.0c204bf386c6p+8,
    0x1.13ab2692315fcp+16, 0x1.8f0cb704d6797p+14, 0x1.b2376575b1ff1p+173, 0x1.487c92d6432a4p+173,
    0x1.05e33f4b014b6p+0, 0x1.23208a365f9e6p-1, 0x1.9c6e4bb98539fp-1, 0x1.129a4f1689193p+0,
    0x1.f9b65568b907cp-3, 0x1.c4c9ee2c1dce8p-1, 0x1.2c6fd18046d9p-3, 0x1.180895f1ab812p+0,
    0x1.0fab5dffb1582p+0, 0x1.931572911d4ap-5, 0x1.4794302f03cfbp-1, 0x1.b969d0e225f24p-3,
    0x1.62c9fa824438p-2, 0x1.3b845f3e70ac3p-1, 0x1.190a379e1f266p-1, 0x1.f2859c8efb268p-5,
    0x1.e604f7cfb35fap-1, 0x1.8c01aac20f56ap-1, -0x1.523fa50e6a448p-4, -0x1.13aefb8af063p-4,
    0x1.3bea1233076eep-2, 0x1.a7b7d31dcff49p-1, 0x1.0d4d6d089637ap+0, 0x1.2b6eb9d8d2f14p-2,
    0x1.a3cb64659014p-3, 0x1.04062d86e0edap+3, 0x1.fcb78ad317d9ap+6, 0x1.51a788c2f251cp+6,
    0x1.9f39ae887a13ap+10, 0x1.53b5d9491cf57p+7, 0x1.b13a5d5d0b86ap+175, -0x1.667971dea2148p+172,
    -0x1.3a7d9e51c25ep-7, 0x1.26c9430af409p-2, 0x1.82a0594fc0699p-1, 0x1.f52e1c57ee186p-1,
    0x1.100110bd2d75fp-1, 0x1.9aaa01a58600ep-3, -0x1.276a8eab9f36ap-4, 0x1.707384aa67484p-1,
    0x1.e47085d1a962ap-2, 0x1.9efb5ddc89bccp-1, 0x1.08c25568c98e2p-2, 0x1.1076cbf134138p-1,
    0x1.257a21c0004cp-1, 0x1.1ba7b89b64105p-1, 0x1.655552bafd85cp-3, 0x1.f3d5fdab2727p-1,
    0x1.b618266c0b6eap-3, 0x1.a47dd5829481ap-2, 0x1.87f6e3516cd5ap-1, 0x1.993377c66fe8p-1,
    0x1.061df4b465936p-2, 0x1.17adad978f1edp+0, 0x1.f5ca86d3f3c2p-1, 0x1.f9182ddeacbeap-1,
    -0x1.1356da20742eep+3, 0x1.8d3c8e62a1485p+6, 0x1.4ac8a6b186e26p+8, 0x1.f3e4d71dbcd78p+5,
    0x1.9f1443bb18e47p+9, 0x1.c5d769ac7fdb9p+9, 0x1.277c2e335282p+141, -0x1.ba593016ccd2p+137,
    0x1.e5c33ef45a642p-1, 0x1.55c22da935c3cp-1, 0x1.29d33021c72e6p-1, 0x1.304dbc12663c3p-2,
    0x1.9fa4f82d61cf4p-2, 0x1.154d95683f89dp+0, 0x1.c3ebe07b0c02p-6, 0x1.847931d6a0d15p-1,
    0x1.1cfcc162126dp+0, 0x1.c06a93baa9bcp-7, 0x1.aeb899135df08p-2, 0x1.3a9baf7798bcp-8,
    0x1.848129f646a9dp-1, 0x1.3bffb26b0d0ep-6, 0x1.899545785b2aep-4, 0x1.0443ece766512p-1,
    0x1.a2fe3b2e58a6cp-3, 0x1.7ceccc1408bcap-1, 0x1.e1689bc433ad8p-2, 0x1.1fd11b97570a9p+0,
    0x1.8bfbeab21124ep-2, 0x1.67b120c828dbcp-1, 0x1.9caea8c7881dep-2, 0x1.adc81258bc3e4p-2,
    0x1.eba565e3c32d4p+9, 0x1.23202fabf157p+9, 0x1.cfb1d421075f6p+7, 0x1.8bc965c167c62p+7,
    0x1.b584efa227644p+16, 0x1.0266e3c546d57p+13, 0x1.2edff614860c6p+156, -0x1.224dcf1181abap+156,
    0x1.99dad5e457a2fp-1, -0x1.f0ba06fa59d8ep-4, 0x1.aa20f5f5fd756p-1, 0x1.411d7f17d01fcp-1,
    0x1.0cdb9902105bp-2, 0x1.d4bd80f040dccp-2, 0x1.d9054d52d4ff4p-3, 0x1.bdb304cccf872p-1,
    0x1.d1041f66c10cp-2, 0x1.9e057453a4ff8p-1, 0x1.00bf8679c0894p-3, 0x1.0df73ad9c8b3ep+0,
    0x1.28dd19a8a9a0ap-3, 0x1.e700821c2fa32p-2, 0x1.ffa3ddee145d2p-1, -0x1.65574728f2e2ep-4,
    0x1.f2087c58630b6p-2, 0x1.cddca3a3030dap-4, 0x1.c366ada784d3ep-1, 0x1.0620c87640d4bp+0,
    0x1.6b1bc3e74ea89p-1, 0x1.d6ff497a4b4acp-1, 0x1.1b5dddb2f3fcep-3, 0x1.06b342bd0fff3p+0,
    0x1.e32a252618dfp+6, 0x1.8ddaabe647ffp+6, 0x1.ad7243bfd74a2p+2, -0x1.26e5ab05f4ec8p-1,
    0x1.04fb5e2a2cb08p+9, 0x1.3b5dacf3590d9p+8, 0x1.56481099f0f12p+168, -0x1.44d4bec8eb994p+165,
    0x1.18f2c86b69b54p+0, 0x1.dcaf75db1cbaep-1, -0x1.ffc37016803bcp-5, 0x1.042e021dc79bfp-1,
    0x1.f1f9a345c3d44p-1, 0x1.47e14ac01499ep-1, 0x1.19007e851a884p+0, 0x1.86fc823ffe02p-5,
    0x1.142fd5866894ap+0, 0x1.9666934751505p-1, -0x1.b8037ae75335ap-4, 0x1.c85de07db2bccp-2,
    -0x1.471d726fcf5f4p-4, 0x1.ec459c4653202p-1, 0x1.f5ed904564362p-2, -0x1.e727a465f16d6p-4,
    0x1.02ba3eda9bf3fp+0, 0x1.6ea74d7d06e4ap-3, 0x1.c941513973bf8p-1, 0x1.c4c4182ffb794p-3,
    0x1.215c1ecee3858p-3, 0x1.4a1ac1fffd2acp-5, 0x1.228c5302319d8p-3, 0x1.1528f89e5cd4cp-3,
    0x1.075a7632c465ap+2, 0x1.a408600aabdcep+2, 0x1.a9a72fa064714p+2, 0x1.17437c12a9c36p+4,
    0x1.3ef26f290ecc2p+12, 0x1.63fa620b270cap+8, 0x1.c2d0a82322deap+148, 0x1.12ede809249e3p+149,
    0x1.52236f5545f89p-1, 0x1.09288334e2e5ep+0, 0x1.0bb417e2131a1p+0, 0x1.f7802fa38a6e4p-1,
    0x1.3cc64303b8434p-3, 0x1.ab0d6ff25434p-3, 0x1.10677e45439eap-2, 0x1.882d39b091394p-1,
    0x1.ac641bc9dc218p-1, 0x1.382627d0362bp-1, 0x1.50081d818c689p-1, 0x1.d27f0cdd71cdep-1,
    0x1.0465f4b989435p+0, 0x1.fc69b8a8c9a98p-3, 0x1.3de7886b615a8p-1, 0x1.37343055736b6p-1,
    0x1.b2f4787e8f163p-1, 0x1.6b4950e1f59eap-3, 0x1.94695b86e5c72p-1, 0x1.62205a787c633p-2,
    0x1.aa940aa3e6824p-1, 0x1.16a7e1ca6350cp-1, 0x1.11715e04e7649p+0, 0x1.3fd64ac3bfd6p-2,
    0x1.e28c493b66bf4p+8, 0x1.1d0b31e5cd8dcp+7, 0x1.a755f33040c4ap+9, 0x1.7b371dc7c8326p+11,
    0x1.c0456bda58374p+15, 0x1.febc454a35a77p+16, 0x1.dbb6f94128436p+150, 0x1.3943a6f1c91cp+151,
    -0x1.1539fb9327a48p-6, 0x1.075ede914e6ddp+0, 0x1.8d8e2058f43p-5, 0x1.dd778b5bca15p-7,
    0x1.cd5e9c56ab92p-1, 0x1.291bc2a5b8963p-1, 0x1.45ca5138c6405p-1, -0x1.afcb3ee112fdcp-5,
    0x1.3aef25b46548p-4, 0x1.39d2b3052b654p-2, 0x1.822eb610b128ap-2, -0x1.266aa801cf33p-4,
    0x1.13f320d795fb8p+0, 0x1.7f1881139cc88p-3, 0x1.8bba51472c88p-3, -0x1.3895ccfeeee6cp-5,
    0x1.0dc794c4475c8p-3, 0x1.0ced4b7e527bep+0, 0x1.c070730ccd554p-5, 0x1.4b071cdd8feap-7,
    0x1.0d493eb109c94p+0, 0x1.288d38b61d445p-2, 0x1.e62af664dcf54p-1, 0x1.9b88a934444p-3,
    0x1.e966ee8d402cp+3, 0x1.45491d063296p+6, -0x1.2c3c51c8cd664p-2, 0x1.87a44b578945ap+1,
    0x1.b09c239619277p+16, -0x1.217c1ae517d5bp+13, 0x1.89e5156462143p+186, -0x1.d17303bbd228ap+184,
    0x1.6b115a80e4974p-5, 0x1.1b30d3d10375cp-1, 0x1.78cf631684266p-1, 0x1.f9fba9f500684p-4,
    0x1.1cdebd440b397p+0, 0x1.2cf0aa79fde5ap-1, 0x1.b0129f457c62p-2, 0x1.138c9ebf4ae7ep-4,
    0x1.fcc2da17b9e7ep-1, 0x1.122f49392663p+0, 0x1.2d48fceb657c5p-1, -0x1.b3394e35f3b64p-4,
    0x1.e87a744ad4b2p-3, 0x1.81b9043f6a2ecp-1, 0x1.18e0f912aba2ap+0, 0x1.8551417f44adp-2,
    0x1.cdbb8215c243p-1, 0x1.56472a76450e4p-3, 0x1.08e7a197221ap+0, 0x1.59ab4d30f43dbp-1,
    0x1.38fa5078989bdp-2, 0x1.8c45067ebeb64p-3, 0x1.42d045f7a8cd8p-1, 0x1.6e72489121db4p-3,
    0x1.e666595afab5ap+1, 0x1.f1dfa9c9e9066p+1, 0x1.3dd07d95182d4p+9, 0x1.362ab1243fce8p+5,
    0x1.04a3a3f1d4aa9p+16, 0x1.3b2acf74078d1p+12, 0x1.c55f7924790e8p+101, -0x1.a0391f1d047d4p+96,
    -0x1.c36b8920efbdcp-4, 0x1.e2176d11757bp-5, 0x1.a7f416f511e8cp-2, 0x1.1a160a6de6a6p-3,
    0x1.1a113f1722a66p+0, 0x1.754f0769dedd2p-3, 0x1.2428b3008fd9cp-1, 0x1.c7967b54b4c98p-5,
    0x1.5be45fd9db267p-1, 0x1.b45001ccedc9ap-1, 0x1.be398fb6f15cfp-1, 0x1.46a25cccc8d7p-7,
    0x1.b90f31d1cad0ap-1, 0x1.273a81f22eb74p-1, 0x1.ad01fd96980dep-2, 0x1.12aa173f12682p-2,
    0x1.19d624c21c6d2p-2, 0x1.a465588bf87e8p-1, 0x1.121ac73ce64dep-1, 0x1.eeb170b16d136p-1,
    0x1.5d9518b494b5fp-1, 0x1.5bef4511b0348p-3, 0x1.02c7dab8b5938p+0, 0x1.2eb6abc2cc76cp-4,
    0x1.3fb9aa2ea9f58p+8, 0x1.6c8a910dcbb9p+9, 0x1.07b003d83e3aep+3, 0x1.43f2f8dff8e25p+4,
    0x1.13af918eddc63p+9, 0x1.6297af918a814p+15, 0x1.e0d11ee953aaap+187, 0x1.3f0ccf712f47ap+187,
    0x1.bd1ed195bc89ap-1, 0x1.e83b698eb99e4p-5, -0x1.36c4b8a3058p-11, -0x1.9e6cddd05f83ap-4,
    0x1.4c32519d20d1bp-2, 0x1.cee98508c49c6p-1, 0x1.b492f89ff0607p-1, 0x1.d00dc0bf866ap-3,
    0x1.34f3bd91783e5p-2, 0x1.c1fc934c84458p-3, 0x1.59efb2582be46p-2, 0x1.b35c254330272p-1,
    0x1.c8c55ab418e0cp-1, 0x1.02b6a2dcd7318p-3, 0x1.e01ef5c0736bap-3, 0x1.0353e9b88c139p+0,
    0x1.7662f2552fc8ep-2, 0x1.590fa3c01dep-1, 0x1.69e6b5fc0e43ep-3, 0x1.3143ef05822a6p-2,
    0x1.dfcf9f565912p-3, 0x1.3e24d1eedd63cp-3, 0x1.4586ccec04cbep-1, 0x1.50028917d8be2p-1,
    0x1.5571da4557972p+8, 0x1.7fb2631bc5588p+6, 0x1.bdc9fcbd125bp-1, 0x1.1dcb5a9548a43p+4,
    0x1.955e1b62ffd8cp+16, -0x1.6cc88456954d4p+11, 0x1.73362d15ddae3p+148, 0x1.6a4f2786ca256p+149,
    0x1.11df86238e5f8p-3, -0x1.01f7b36450ap-6, 0x1.298f5bc67b93cp-1, 0x1.c45b96f2a15f8p-2,
    0x1.687fe7f28e256p-2, 0x1.34f807a9c65ecp-5, 0x1.1a828282dabcep+0, 0x1.bb11e472d34adp-1,
    0x1.6678f0f063708p-1, -0x1.7d61724b14e8p-9, 0x1.93b78f6e40e3p-3, 0x1.31741f236f261p-1,
    0x1.4db0ba862206ep-4, 0x1.6309bccb8ac25p-1, 0x1.0bca2ae954908p-2, 0x1.7136d0caeae92p-1,
    0x1.2131f78c290eap-2, 0x1.76c83e6d44ed1p-1, 0x1.747efb4a9c709p-1, 0x1.15e7f38b762efp+0,
    0x1.22358d4b0b7b4p-2, 0x1.f721896de7106p-1, 0x1.e5c7be1c149d4p-1, 0x1.b58dee8fbab62p-2,
    0x1.44858686cc6f1p+4, 0x1.cadbd9d279cf2p+4, 0x1.5c69eaf324374p+5, 0x1.aa01db8d5e838p+6,
    0x1.0de4c6e60122p+10, 0x1.078e68b2237ccp+12, 0x1.6b66c6ceec6a5p+155, -0x1.bc3554ca5e967p+151,
    0x1.fa272dd73e8f4p-1, 0x1.f6049997cec9p-1, 0x1.eb23fa8cc0862p-3, 0x1.155affbb9b4c8p-3,
    0x1.fa0b40d42709cp-1, 0x1.1d4d7acc5d2edp-1, 0x1.8e7732d4b15acp-4, 0x1.e06ce7ed83088p-2,
    0x1.9b5c86733a5eap-2, 0x1.00f91014ce901p-2, 0x1.83ba33a512a16p-2, 0x1.14656d0435becp-1,
    0x1.47145e9ff4d94p-2, 0x1.e555aae34e2c4p-3, 0x1.31cd2da354ebp-1, 0x1.367b944a7793ep-2,
    -0x1.a8c79f0199778p-6, 0x1.b985220f32621p-1, 0x1.ae935d5e410d8p-2, 0x1.e7b5d5c4fb928p-2,
    0x1.1a660a848990ap+0, 0x1.1a03df0037126p+0, 0x1.998798f26aep-8, -0x1.00148ca45dc7p-4,
    0x1.c261d1800d64cp+10, 0x1.06d42a3025e06p+12, 0x1.d8b43f54a84b6p+9, 0x1.081724b5a956p+10,
    0x1.0c6c55f349479p+10, 0x1.1a5406d065cdcp+10, -0x1.03286e5a06fcp+107, 0x1.9d53d75661ee9p+110,
    0x1.0ac115ecef685p+0, -0x1.f70807d280a56p-4, 0x1.fa12afba9676cp-1, 0x1.a6fd2729116aep-2,
    0x1.d2883b740813ep-1, 0x1.7cab1b9ba2051p-1, 0x1.ffec287fcae88p-5, 0x1.ac0dae3bca4a1p-1,
    0x1.3ea39ae2ee618p-3, 0x1.684598cc260ep-2, 0x1.bf5fd2ee427f3p-1, 0x1.353d830025ec3p-2,
    0x1.ece45eedd94ap-1, 0x1.7efda1267d404p-2, -0x1.70424da0d34c4p-4, 0x1.a51786b48faa1p-1,
    0x1.9745ef113b98cp-2, 0x1.fde1529d497a6p-2, 0x1.bf7e477a29aep-2, 0x1.27db09d98e8d8p-1,
    0x1.f2263864ab7b4p-2, 0x1.d60235d894454p-2, 0x1.0f6197b238b55p+0, -0x1.ea56dabd16bf6p-4,
    0x1.138eb9a727533p+5, 0x1.3ba56f1e79e88p+3, 0x1.14a9702a68b3ap+10, 0x1.b99095f6f30ap+10,
    0x1.e688af27c8997p+14, 0x1.3b20dea9284ffp+14, 0x1.5459f1bd2dba2p+160, 0x1.d26dc21dac67fp+162,
    0x1.1de5d06a26294p+0, 0x1.791292dcc71b2p-2, 0x1.b4714f24932c8p-4, 0x1.40c1086b367dfp-2,
    0x1.f3f2f9d4daecp-5, 0x1.b08a72e469a6ap-4, 0x1.8f3b3ba2cb714p-1, 0x1.6a6ee37427d66p-1,
    0x1.b108eb1b3fe29p-1, -0x1.27bd8793a90b6p-4, 0x1.9f9e1d0ea6508p-1, 0x1.c91638940319p-5,
    0x1.9f89ed12811afp-1, 0x1.06a0d7adc4656p-4, 0x1.044d82f4d92e3p-2, -0x1.9e5b71535ac3p-7,
    0x1.ae7c9853460ecp-1, 0x1.0692dbf8a7343p+0, 0x1.95c13941e32fdp-1, 0x1.c0e44d7b51d54p-3,
    0x1.c01aa273c6612p-1, 0x1.d43f610ccbfccp-1, 0x1.f53688f8e98eap-1, 0x1.5bb515224c425p-1,
    -0x1.b3bfd616e77e8p+4, 0x1.ab32f5ef28029p+7, 0x1.e137f770c2ed8p+1, 0x1.592653e2e0f98p-1,
    0x1.abf5507e34ef6p+9, 0x1.21a0eb574902bp+7, 0x1.5ff3003726c37p+121, 0x1.dedca156c8951p+119,
    0x1.3373be59429cap-4, 0x1.de697e88a5e88p-1, 0x1.4405aa38a805p-1, 0x1.0b37b30a9a5edp-1,
    0x1.6e0a0011a1c4ap-2, 0x1.ca77d8b010318p-1, 0x1.f4efdf51738c8p-5, 0x1.3ca0bab58d276p-2,
    0x1.1096a9a49e989p+0, 0x1.7e656b0c0be7p-1, 0x1.b33f5409c1b3ep-2, 0x1.2cd954d22d19p-5,
    0x1.df61c53d428fcp-1, -0x1.b480c29067444p-4, 0x1.c34a16345a144p-1, 0x1.5578edcd3df49p-2,
    0x1.dcab87b950cacp-1, 0x1.0b868d25bdc17p+0, 0x1.1ce877c99a566p+0, 0x1.51fb09308ba5cp-5,
    0x1.fbb4ef1d79acp-1, 0x1.536301d70ce9ap-2, 0x1.fe296bd42e538p-1, 0x1.0f2935aa8af3p-1,
    0x1.a51d94b7ba3e8p+6, 0x1.1cb8cea5488adp+7, 0x1.0c3797d0d0db6p+0, 0x1.4b971c243f50dp+1,
    0x1.43cf3a149f423p+15, 0x1.08bd53cfb4fd4p+18, 0x1.b9110b7331771p+165, 0x1.d08123cf4efc3p+165
};
/* The expected outputs are stored XOR_OUTPUT_COUNT per vector. Entries for vectors whose expected
   result is 0 are never compared. */
static const double xor_test_outputs_[XOR_TEST_COUNT_ * XOR_OUTPUT_COUNT] = {
    0x1.7cd32e34b1c7p-15, 0x1.6b3bf4e46ff94p-3, 0x1.fff37d8e1732fp-1, 0x1.0a446d735a155p-9,
    0x1.0aacddde2b547p-7, 0x1.0c0cd575ce2dcp-2, 0x1.584e290b1f615p-7, 0x1.fef4cf0e1a3fap-1,
    0x1.fa33cb6d8379cp-1, 0x1.ffa28a80bfa34p-1, 0x1.ff5cb1b8ed916p-1, 0x1.f75769716a143p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, 0x0p+0,
    0x1.1a97db6d87921p-3, 0x1.0fe0fc7c59f1cp-11, 0x1.ffad6b9aabbf4p-1, 0x1.fd2886fa1559ep-1,
    0x1.ffc937d1273a4p-1, 0x1.ff9455cf12ba5p-1, 0x1.fff0a2a4cb9bep-1, 0x1.ccb515c9cc2bcp-1,
    0x1.78b8c964c18e4p-7, 0x1.3011c6b01c7p-19, 0x1.ffa52f7ad261ap-1, 0x1.ea30cc0ea915cp-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, 0x0p+0,
    0x1.8023f0bd3b724p-7, 0x1.2d46eb4c269p-7, 0x1.fb14b1a173f4fp-1, 0x1.e689f342a7c9dp-1,
    0x1.f9553f71e8121p-1, 0x1.fe79d7b456f44p-1, 0x1.ffb3cdea37452p-1, 0x1.ff868fbf8a465p-1,
    0x1.d8d6029e5ab7ep-1, 0x1.b82778452ca34p-3, 0x1.e86ac850b60ep-1, 0x1.738ca51b8838dp-14,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.6cd469bcb79d2p-4, 0x1.ffbc666345ddep-1, 0x1.1bbfb88678234p-1, 0x1.fe562bb1f010ap-1,
    0x1.ffb43f37426bfp-1, 0x1.78387c87c60f7p-3, 0x1.fe0a3f42b4796p-1, 0x1.c790199618302p-1,
    0x1.ffed3ba2797adp-1, 0x1.0d357637f2468p-3, 0x1.ffdb905bc102ep-1, 0x1.ff31e4c9cb6fbp-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.f22cfd83ca33bp-1, 0x1.627205ce30526p-1, 0x1.f9d4016799f14p-1, 0x1.ffd1f2e4c6abp-1,
    0x1.fb960df2f9db7p-1, 0x1.ff26c425284a3p-1, 0x1.d5d6031837ccdp-1, 0x1.ffdc6f50b82afp-1,
    0x1.c203ed28886d7p-1, 0x1.3a84061c78c72p-12, 0x1.1fe7be583ce11p-4, 0x1.ff60209033958p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, 0x0p+0,
    0x1.aee82ab088e35p-16, 0x1.026658e9666ep-2, 0x1.830b27f6418ecp-4, 0x1.ff92c464c9c8p-1,
    0x1.3004fdcaf71c7p-11, 0x1.363367e06d05bp-5, 0x1.ffbff3c60a259p-1, 0x1.21be5ec949271p-4,
    0x1.fef811f0ee7fap-1, 0x1.ffc50fff1022fp-1, 0x1.c0d3616f1f4p-10, 0x1.7809c9a2d7264p-7,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.3d7f7a24d3aabp-6, 0x1.a9762beaeaaa7p-16, 0x1.f2b772eaa2c4bp-5, 0x1.fff1946415c78p-1,
    0x1.7d7de1d1e7aacp-1, 0x1.a60a949c27dcbp-3, 0x1.fb587c79d5551p-1, 0x1.fdc15a1235487p-1,
    0x1.fff255914e477p-1, 0x1.ffa5e326df142p-1, 0x1.d7650246f9bcep-1, 0x1.d50aa7c4a0d6ap-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.fff3c3255c602p-1, 0x1.5047e97632c71p-13, 0x1.2f118b3066136p-1, 0x1.af05f047c654ap-1,
    0x1.6a3c29d3fd24dp-4, 0x1.46acc6d0e9c92p-6, 0x1.fb62e1e447f14p-1, 0x1.08489609926p-10,
    0x1.ff1c8c9d4c805p-1, 0x1.5c3465db0dc71p-13, 0x1.eb5c6ac6aa159p-1, 0x1.ff871dd460bbp-1,
    -0x1.c78e38e38e38ep-57, 0x1.5f468e31c71c7p-37, -0x1.c78e38e38e38ep-57, 0x0p+0,
    0x1.c0259362639bp-1, 0x1.ff9cda6878613p-1, 0x1.2388e3258cf95p-6, 0x1.c90361f27e81ep-2,
    0x1.a197822981c6bp-17, 0x1.a5c5e87985efcp-2, 0x1.fff3f1233eb9cp-1, 0x1.38f339058a2b6p-1,
    0x1.ffe6e05fdaaafp-1, 0x1.e4e2633bace8ep-7, 0x1.fb9029bc70984p-2, 0x1.fef3564478459p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.10adffa97e38bp-16, 0x1.79ce2f13c1a05p-1, 0x1.f94409eb10a64p-1, 0x1.da0a06474a75ep-1,
    0x1.6327fde64920cp-2, 0x1.ffbfd1c08a001p-1, 0x1.8cfa496ec9d24p-1, 0x1.f42966e133e8dp-1,
    0x1.ffd64c7af3298p-1, 0x1.f805fadb41473p-2, 0x1.ff8e7954bbe12p-1, 0x1.ffde7e6f2cd67p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, 0x0p+0,
    0x1.ffe5ef91ac5f3p-1, 0x1.8dfb373fcaa9cp-18, 0x1.fdc38890ac7cap-1, 0x1.ffe1bd44e7a76p-1,
    0x1.3609ec29afa4p-1, 0x1.ff0011d915cf1p-1, 0x1.fff34785f95b2p-1, 0x1.fcbe54b62e294p-1,
    0x1.fff02d3adb63bp-1, 0x1.81bcb19a48e18p-2, 0x1.95d679a57daacp-4, 0x1.f81f309674998p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.f7c3083673c72p-12, 0x1.fff2d37eb1cbep-1, 0x1.96dcc48c3dbep-4, 0x1.627b5f76e038dp-14,
    0x1.f646d7dc2ebd2p-1, 0x1.fe90891a9ff35p-1, 0x1.fde96679429dbp-1, 0x1.fff35fd49f144p-1,
    0x1.fff399f372882p-1, 0x1.f30ce15336ep-10, 0x1.fb48e608aabb6p-1, 0x1.d85f2b1122f67p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.615ae96da671cp-14, 0x1.381bdd065192p-4, 0x1.2579463baa04cp-2, 0x1.94d21cc2a8c03p-1,
    0x1.e8ec7caa290d6p-1, 0x1.ffe074b4886a9p-1, 0x1.82c9bd159fefap-1, 0x1.ffd3a596e5b1fp-1,
    0x1.ff6321fe3834ap-1, 0x1.ffd05a1b1ca6p-1, 0x1.96099cedc7155p-21, 0x1.ee5a8fdf571cp-17,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.ffe0dfd73a752p-1, 0x1.c1568db4653afp-1, 0x1.633ecfd1d44dbp-5, 0x1.ffd1f441bed43p-1,
    0x1.12f19def7ec0bp-1, 0x1.ff38026dfa917p-1, 0x1.ed2ed2674ed46p-1, 0x1.fb27854389c1cp-1,
    0x1.ffcf51eb4bc2bp-1, 0x1.fff392181026p-1, 0x1.ffec4ad8d4a7bp-1, 0x1.ffea9626d30f4p-1,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, 0x0p+0,
    0x1.260eaf6cfcc66p-1, 0x1.56d30648a575ep-3, 0x1.4cf18d079491cp-10, 0x1.1f844165f6d4ap-1,
    0x1.fddb07ad05b05p-1, 0x1.ffab7dc6b854bp-1, 0x1.ffb8150f7aaep-1, 0x1.72db411a0f655p-8,
    0x1.57abe4872d78ep-11, 0x1.fff3c5fa09a3bp-1, 0x1.8d9ce6e02c61cp-9, 0x1.4d1a27b7aba75p-5,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57,
    0x1.fff3e2b6e3587p-1, 0x1.ff7c63a3456cbp-1, 0x1.fc5e99810401bp-1, 0x1.1d136cd599b8cp-4,
    0x1.00c731da370abp-9, 0x1.4546bee87f4adp-2, 0x1.ff4cc1bc3bafdp-1, 0x1.fe4bbe805a9b5p-1,
    0x1.3399ed3fe271cp-14, 0x1.ff7de9da17a41p-1, 0x1.f18cfd23db0f7p-1, 0x1.7db32c328dd9bp-2,
    -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, -0x1.c78e38e38e38ep-57, 0x0p+0
};
/* Each entry is the return value xor_evaluate must give for that vector: 1 when it completes and 0
   when a guard or overflow stops it. */
static const unsigned char xor_test_results_[XOR_TEST_COUNT_] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0
};

/* 1 when every test vector gives the workbench's result and outputs bit for bit. */
static inline int xor_self_test(void)
{
    /* The function counts mismatches over all XOR_TEST_COUNT_ vectors, printing only the first
       five to stderr with 1-based vector numbers and a one-line total to stdout. */
    int v, failures = 0;
    for (v = 0; v < XOR_TEST_COUNT_; ++v) {
        double outputs[XOR_OUTPUT_COUNT];
        /* Vector v's inputs and expected outputs are found by offsetting v times the per-vector
           count into each flat table. */
        const double *expected = xor_test_outputs_ + (long)v * XOR_OUTPUT_COUNT;
        int result = xor_evaluate(xor_test_inputs_ + (long)v * XOR_INPUT_COUNT, outputs);
        /* A vector fails if its return value differs. When both calls report success, the outputs
           are compared byte for byte with memcmp, so -0.0 against +0.0, or any differing last bit,
           counts as a mismatch. When the result is 0, outputs is never read, since xor_evaluate
           left it unwritten. */
        if (result != xor_test_results_[v] || (result && memcmp(outputs, expected, sizeof outputs) != 0)) {
            if (failures < 5)
                fprintf(stderr, "xor: test vector %d gives a different result\n", v + 1);
            ++failures;
        }
    }
    /* The count of matching vectors is printed even when all of them pass. */
    printf("xor: %d of %d test vectors match\n", XOR_TEST_COUNT_ - failures, XOR_TEST_COUNT_);
    return failures == 0;
}

/* Compiled on its own (cc -x c), the header is the self-test program. */
#if defined(__INCLUDE_LEVEL__) && __INCLUDE_LEVEL__ == 0
int main(void)
{
    /* __INCLUDE_LEVEL__, predefined by GCC and clang, is 0 only in the file given to the compiler.
       This main therefore exists only when the header is compiled by itself, and it exits with 0
       when every vector matches and 1 otherwise. */
    return xor_self_test() ? 0 : 1;
}
#endif
#endif /* XOR_SELF_TEST */

#endif /* XOR_H_INCLUDED */
